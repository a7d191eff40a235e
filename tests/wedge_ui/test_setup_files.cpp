// Setup files through the window: the modified check before New and Open,
// the save prompt's answers, files that cannot be read, Save As with its
// default extension, the recent files without a device, dropped files and
// the dialogs' filter.
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/core/SetupFile.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/SetupFileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QCoreApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using velmora::testing::ModalWatcher;
using velmora::testing::RunningSetup;
using velmora::testing::SetupEnvironment;
using velmora::testing::SimulatedDevice;
using velmora::testing::WaitFor;

namespace {

// Each test starts with a simulated device already found by a running setup and a watcher that
// records every modal it sees. File dialogs are answered with nextPath_, and an empty nextPath_
// rejects them. env_ is declared first, so it is destroyed after the device, the setup and the
// watcher that depend on it.
class SetupFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        device_ = std::make_unique<SimulatedDevice>(env_, 3);
        run_ = std::make_unique<RunningSetup>();
        // Message boxes get No, so a save prompt shown during a test discards the change without
        // opening a save dialog.
        watcher_ = std::make_unique<ModalWatcher>(QMessageBox::No);
        // File dialogs take the path the test names next.
        watcher_->handler = [this](QWidget* modal) {
            // Only file dialogs reach this handler, and anything else fails with its object name.
            // The title is recorded so tests can tell an Open dialog from a Save As dialog and
            // count how many appeared.
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->objectName().toStdString();
            dialogTitles_ << dialog->windowTitle();
            // With no path named, the dialog is cancelled, so a stray Open or Save As ends without
            // touching any file.
            if (nextPath_.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed as a user would: selectFile() leaves a focused name field alone.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The line edit is looked up by the object name Qt's widget-based file dialog gives
            // it, so the test fails here if the dialog lacks that field.
            ASSERT_NE(name, nullptr);
            name->setText(nextPath_);
            static_cast<QDialog*>(dialog)->accept();
            // A dialog still shown after accept did not take the typed path, and the test fails
            // with that path rather than carrying on.
            ASSERT_FALSE(dialog->isVisible()) << nextPath_.toStdString();
        };
        // Find must succeed for every test, so Doc() holds the device's setup before the first
        // step.
        ASSERT_TRUE(run_->Find());
    }

    // The file is written before the path is returned and is closed when the QFile goes out of
    // scope, so the caller can open it at once. EXPECT is used here because gtest's ASSERT cannot
    // be used in a function that returns a value.
    QString WriteFile(const QString& name, const SetupBlocks& blocks)
    {
        const QString path = env_.Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(EncodeSetupFile(blocks));
        return path;
    }
    void Command(int id) { run_->frame->Action(id)->trigger(); }
    // The path is cleared after the command, so any later dialog that nobody asked for is
    // rejected. The window is then reactivated so the clicks and typing that follow reach it.
    void OpenThroughDialog(const QString& path)
    {
        nextPath_ = path;
        Command(ID_FILE_OPEN);
        nextPath_.clear();
        // Back in the window once the dialog has gone.
        run_->frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(run_->frame));
    }
    // Counts only the modals named SavePrompt since the watcher's names were last cleared, so
    // other message boxes do not count.
    int Prompts() const { return static_cast<int>(watcher_->names.count(QStringLiteral("SavePrompt"))); }
    CKeyloom_AT_SetupDoc& Doc() { return *run_->app.Document; }
    QString Title() const { return run_->frame->windowTitle(); }

    SetupEnvironment env_;
    std::unique_ptr<SimulatedDevice> device_;
    std::unique_ptr<RunningSetup> run_;
    std::unique_ptr<ModalWatcher> watcher_;
    QString nextPath_;
    QStringList dialogTitles_;
};

// A setup that differs from the factory defaults in a parameter, a flag, a parsing group and a
// reserved byte. Full-equality checks against it therefore show whether each of these survives the
// file round trip, the reserved byte included.
SetupBlocks FileSetup()
{
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    b.Parameters.SetGapTimeMs(321);
    b.Parameters.SetEopOnGapTime(1);
    b.Parsing[2].SetGroupEnabled(1);
    b.Parsing[0].Reserved()[5] = 0x77;
    return b;
}

} // namespace

TEST_F(SetupFiles, TheModifiedCheckAsksOnlyForAChangedSetupOpenedFromAFile)
{
    const QString first = WriteFile(QStringLiteral("first.KLom_AT"), FileSetup());
    const QString second = WriteFile(QStringLiteral("second.KLom_AT"), SetupBlocks::FactoryDefaults());

    struct Case {
        const char* what;
        std::function<void()> before;  // from a new setup
        std::function<void()> command;
        int prompts;
    };
    // The expected counts show what the modified check compares against. A change that is undone
    // asks nothing. A new setup with changes asks nothing before Open. Only a changed setup opened
    // from a file asks, once.
    const Case cases[] = {
        {"opened, nothing changed, New", [&] { OpenThroughDialog(first); }, [&] { Command(ID_FILE_NEW); }, 0},
        {"opened, one change, New", [&] { OpenThroughDialog(first); run_->Click(IDC_REMOTE_SWITCH); }, [&] { Command(ID_FILE_NEW); }, 1},
        {"opened, changed and changed back, New",
         [&] {
             OpenThroughDialog(first);
             run_->Click(IDC_REMOTE_SWITCH);
             run_->Click(IDC_REMOTE_SWITCH);
         },
         [&] { Command(ID_FILE_NEW); }, 0},
        {"New, changes, Open", [&] { Command(ID_FILE_NEW); run_->Click(IDC_REMOTE_SWITCH); run_->Click(IDC_PUSH_SWITCH); },
         [&] { OpenThroughDialog(second); }, 0},
        {"opened, one change, Open", [&] { OpenThroughDialog(first); run_->Type(IDC_GAP_TIME, QStringLiteral("900")); },
         [&] { OpenThroughDialog(second); }, 1},
        {"found again after opening and changing, New",
         [&] {
             OpenThroughDialog(first);
             run_->Click(IDC_REMOTE_SWITCH);
             ASSERT_TRUE(run_->Find());
             run_->Click(IDC_REMOTE_SWITCH);
         },
         [&] { Command(ID_FILE_NEW); }, 0},
    };
    // Each case begins from New, which may itself prompt because the previous case left a change;
    // the watcher answers No. Clearing the names afterwards keeps that prompt out of this case's
    // count.
    for (const Case& c : cases) {
        Command(ID_FILE_NEW);
        watcher_->names.clear();
        c.before();
        c.command();
        EXPECT_EQ(Prompts(), c.prompts) << c.what;
        // No read or save failure message may appear in any case.
        EXPECT_TRUE(watcher_->texts.filter(QStringLiteral("Unable")).isEmpty()) << c.what;
    }
    // The first dialog shown in the whole run is the Open dialog, which checks its title.
    EXPECT_EQ(dialogTitles_.value(0), QStringLiteral("Open Keyloom AT Configuration File"));
}

TEST_F(SetupFiles, OpeningShowsTheFileAgainstTheDeviceAndNamesItInTheTitle)
{
    const QString path = WriteFile(QStringLiteral("bench3.KLom_AT"), FileSetup());
    OpenThroughDialog(path);
    // Both the working copy and the saved copy equal the file, so nothing counts as changed right
    // after opening.
    EXPECT_EQ(Doc().Current, FileSetup());
    EXPECT_EQ(Doc().SavedCopy, FileSetup());
    EXPECT_EQ(Doc().OpenedFromFile, 1);
    EXPECT_EQ(Doc().PathName, path);
    EXPECT_EQ(Title(), QStringLiteral("Keyloom AT Setup - bench3.KLom_AT"));
    EXPECT_EQ(run_->Edit(IDC_GAP_TIME)->text(), QStringLiteral("321"));
    EXPECT_TRUE(velmora::testing::AllStatusLines(*run_, StatusDiffers, StatusChanged));
    // The newest recent entry is stored as an absolute path, whatever form the path was given in.
    EXPECT_EQ(run_->app.RecentFiles().value(0), QFileInfo(path).absoluteFilePath());
    Command(ID_FILE_NEW);
    EXPECT_EQ(Title(), QStringLiteral("Keyloom AT Setup"));
    EXPECT_EQ(Doc().Current, SetupBlocks::FactoryDefaults());
    EXPECT_EQ(Doc().OpenedFromFile, 0);
    EXPECT_TRUE(Doc().PathName.isEmpty());
}

TEST_F(SetupFiles, TheSavePromptsAnswers)
{
    const QString path = WriteFile(QStringLiteral("prompted.KLom_AT"), FileSetup());

    // Cancel: New is abandoned, the change stays.
    OpenThroughDialog(path);
    // One change makes the next New ask to save.
    run_->Click(IDC_REMOTE_SWITCH);
    // The new watcher replaces the old one with empty names and texts and no file-dialog handler.
    // The Yes step below needs no dialog because the document already has its path.
    watcher_ = std::make_unique<ModalWatcher>(QMessageBox::Cancel);
    Command(ID_FILE_NEW);
    EXPECT_EQ(watcher_->names, QStringList{QStringLiteral("SavePrompt")});
    EXPECT_EQ(watcher_->texts, QStringList{QStringLiteral("Save changes to prompted.KLom_AT?")});
    EXPECT_EQ(Doc().Current.Parameters.RemoteSwitchEnabled(), 1);
    EXPECT_EQ(Title(), QStringLiteral("Keyloom AT Setup - prompted.KLom_AT"));

    // Yes: the setup goes into its file first.
    watcher_ = std::make_unique<ModalWatcher>(QMessageBox::Yes);
    // With Yes, the change is written to the opened file before New resets the pages to the
    // factory defaults. The file is decoded below to show that.
    Command(ID_FILE_NEW);
    EXPECT_EQ(watcher_->names, QStringList{QStringLiteral("SavePrompt")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    SetupBlocks saved;
    QString message;
    ASSERT_TRUE(DecodeSetupFile(file.readAll(), saved, message));
    EXPECT_EQ(saved.Parameters.RemoteSwitchEnabled(), 1);
    EXPECT_EQ(Doc().Current, SetupBlocks::FactoryDefaults());
}

TEST_F(SetupFiles, AFileThatCannotBeReadLeavesThePagesAndTheDeviceStateUntouched)
{
    const QString good = WriteFile(QStringLiteral("good.KLom_AT"), FileSetup());
    QByteArray image = EncodeSetupFile(FileSetup());
    struct Case {
        const char* name;
        QByteArray bytes;
        bool create;
        const char* message;
    };
    QByteArray version2 = image;
    // The first byte is read as the file version, as the message expected for this case shows.
    // Length and the other bytes stay valid.
    version2[0] = 2;
    // The long case adds a single byte, so the length check is exact rather than a minimum. The
    // missing case creates no file, so it reaches the read error instead.
    const Case cases[] = {
        {"long.KLom_AT", image + QByteArray(1, '\0'), true, "Invalid Keyloom AT configuration file, the file length is not correct.\n\n"},
        {"empty.KLom_AT", QByteArray(), true, "Invalid Keyloom AT configuration file, the file length is not correct.\n\n"},
        {"version.KLom_AT", version2, true, "Unsupport Keyloom AT configuration file version.\n\n"},
        {"missing.KLom_AT", QByteArray(), false, "Unable to read the Keyloom AT configuration file:\n\n"},
    };
    OpenThroughDialog(good);
    // An unsaved change must survive every failed open, along with the path, the title, the
    // checkbox and the connection.
    run_->Click(IDC_PARSING_GROUP_1);
    const SetupBlocks before = Doc().Current;
    const SetupBlocks deviceCopy = Doc().DeviceCopy;
    for (const Case& c : cases) {
        const QString path = env_.Path(QString::fromLatin1(c.name));
        if (c.create) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        watcher_->texts.clear();
        // Straight through the framework's open, as a recent file goes.
        EXPECT_FALSE(run_->app.OpenDocumentFile(path)) << c.name;
        // The list holds only the error text followed by the path, so a file that cannot be read
        // never brings up a save prompt first.
        EXPECT_EQ(watcher_->texts, QStringList{QString::fromLatin1(c.message) + path}) << c.name;
        EXPECT_EQ(Doc().Current, before) << c.name;
        EXPECT_EQ(Doc().DeviceCopy, deviceCopy) << c.name;
        EXPECT_EQ(Doc().PathName, good) << c.name;
        EXPECT_EQ(Doc().OpenedFromFile, 1) << c.name;
        EXPECT_EQ(Title(), QStringLiteral("Keyloom AT Setup - good.KLom_AT")) << c.name;
        EXPECT_TRUE(run_->Check(IDC_PARSING_GROUP_1)->isChecked()) << c.name;
        EXPECT_TRUE(run_->view->Connected()) << c.name;
        EXPECT_TRUE(velmora::testing::AllStatusLines(*run_, StatusDiffers, StatusChanged)) << c.name;
    }
}

TEST_F(SetupFiles, SaveAsAddsTheExtensionAndSaveThenWritesThere)
{
    // A new setup has no path yet.
    run_->Type(IDC_GAP_TIME, QStringLiteral("4444"));
    // The name has no extension; the file that appears carries the default suffix.
    nextPath_ = env_.Path(QStringLiteral("saved"));
    Command(ID_FILE_SAVE);  // no path yet: Save As
    nextPath_.clear();
    EXPECT_EQ(dialogTitles_, QStringList{QStringLiteral("Save Keyloom AT Configuration File As")});
    const QString path = env_.Path(QStringLiteral("saved.KLom_AT"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    EXPECT_EQ(bytes, EncodeSetupFile(Doc().Current));
    // The encoded setup has a fixed size, pinned here.
    EXPECT_EQ(bytes.size(), 496);
    EXPECT_EQ(Doc().PathName, path);
    EXPECT_EQ(Doc().SavedCopy, Doc().Current);
    EXPECT_EQ(run_->app.RecentFiles(), QStringList{path});

    run_->Type(IDC_GAP_TIME, QStringLiteral("555"));
    Command(ID_FILE_SAVE);
    // The second Save opens no dialog, because the document now has a path, and rewrites the same
    // file.
    EXPECT_EQ(dialogTitles_.size(), 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), EncodeSetupFile(Doc().Current));
    EXPECT_TRUE(watcher_->texts.isEmpty());
}

TEST_F(SetupFiles, SaveStoresWhatIsBeingTypedIntoAField)
{
    const QString path = WriteFile(QStringLiteral("typed.KLom_AT"), FileSetup());
    OpenThroughDialog(path);
    // The window must be active for the key clicks to reach the field.
    run_->frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(run_->frame));
    QLineEdit* gap = run_->Edit(IDC_GAP_TIME);
    gap->setFocus(Qt::MouseFocusReason);
    gap->selectAll();
    // The whole field was selected, so this single character replaces its text.
    QTest::keyClicks(gap, QStringLiteral("3"));
    // Still in the field: the command does not take the focus.
    Command(ID_FILE_SAVE);
    EXPECT_EQ(QApplication::focusWidget(), gap);
    // The save commits the edit in progress while the focus stays put. The file then holds the
    // same value the field shows after the save.
    EXPECT_EQ(gap->text(), QStringLiteral("10"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    SetupBlocks saved;
    QString message;
    ASSERT_TRUE(DecodeSetupFile(file.readAll(), saved, message));
    EXPECT_EQ(saved.Parameters.GapTimeMs(), 10);
}

TEST_F(SetupFiles, ASaveThatFailsSaysSoAndTheChosenPathStaysTheDocuments)
{
    // The folder does not exist, so writing fails.
    const QString path = env_.Path(QStringLiteral("no-such-folder/x.KLom_AT"));
    EXPECT_FALSE(run_->app.SaveAs(path));
    EXPECT_EQ(watcher_->texts, QStringList{QStringLiteral("Unable to save the Keyloom AT configuration file:\n\n") + path});
    // The failed save still leaves the chosen path as the document's path.
    EXPECT_EQ(Doc().PathName, path);
}

TEST_F(SetupFiles, ARecentFileOpensWithoutADevice)
{
    nextPath_ = env_.Path(QStringLiteral("recent.KLom_AT"));
    // Saving a change gives the file a setting that differs from the defaults, so reopening it can
    // be checked.
    run_->Click(IDC_PUSH_SWITCH);
    Command(ID_FILE_SAVE_AS);
    nextPath_.clear();
    run_->Click(IDC_DISCONNECT);
    // Without a device, Open is disabled while the recent-file entry stays usable.
    ASSERT_FALSE(run_->frame->Action(ID_FILE_OPEN)->isEnabled());
    QAction* recent = run_->frame->Action(ID_FILE_MRU_FIRST);
    ASSERT_TRUE(recent->isVisible());
    ASSERT_TRUE(recent->isEnabled());
    // The entry shows its menu number with an accelerator and only the file name.
    EXPECT_EQ(recent->text(), QStringLiteral("&1 recent.KLom_AT"));
    recent->trigger();
    EXPECT_EQ(Doc().Current.Parameters.PushSwitchEnabled(), 1);
    EXPECT_EQ(Title(), QStringLiteral("Keyloom AT Setup - recent.KLom_AT"));
    // Editable without a device; no device, so no status text.
    EXPECT_TRUE(run_->Check(IDC_PUSH_SWITCH)->isEnabled());
    EXPECT_TRUE(run_->Check(IDC_PUSH_SWITCH)->isChecked());
    EXPECT_TRUE(velmora::testing::AllStatusLines(*run_, StatusEmpty, StatusSame));
}

TEST_F(SetupFiles, ADroppedFileOpensLikeFileOpen)
{
    const QString first = WriteFile(QStringLiteral("dropped1.KLom_AT"), FileSetup());
    const QString second = WriteFile(QStringLiteral("dropped2.KLom_AT"), SetupBlocks::FactoryDefaults());
    auto drop = [&](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // A drop comes after the drag entered the window.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The drag-enter event must be accepted, or the window would not be offered the drop that
        // follows.
        QCoreApplication::sendEvent(run_->frame, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(run_->frame, &event);
    };
    drop(first);
    EXPECT_EQ(Doc().Current, FileSetup());
    EXPECT_EQ(Title(), QStringLiteral("Keyloom AT Setup - dropped1.KLom_AT"));
    run_->Click(IDC_REMOTE_SWITCH);
    drop(second);
    // The change made after the first drop makes the second drop ask once, as File Open would. The
    // No answer discards the change before the second file loads.
    EXPECT_EQ(Prompts(), 1);
    EXPECT_EQ(Doc().Current, SetupBlocks::FactoryDefaults());
    EXPECT_EQ(Title(), QStringLiteral("Keyloom AT Setup - dropped2.KLom_AT"));
}

TEST(SetupFileDialogs, TheFilterMatchesTheExtensionInAnyLetterCase)
{
    velmora::testing::TempDir folder;
    // Three names carry the extension in different letter cases. The other two are a different
    // extension and a longer one that only starts with it.
    for (const char* name : {"upper.KLom_AT", "lower.klom_at", "shout.KLOM_AT", "other.txt", "near.KLom_ATX"}) {
        QFile file(QString::fromStdString(folder.File(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog;
    SetUpOpenDialog(dialog);
    // The widget-based dialog is the one that owns a QFileSystemModel the test can read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Keyloom At Setup Files (*.KLom_AT)")});
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // The dialog may still be loading the folder it opened in: wait for ours.
    const QString path = QDir(QString::fromStdString(folder.Path())).canonicalPath();
    // Paths are compared in canonical form, because the directory the model reports may be spelled
    // differently from the one the test passed in.
    bool loaded = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded,
                     [&](const QString& dir) { loaded = loaded || QDir(dir).canonicalPath() == path; });
    dialog.setDirectory(QString::fromStdString(folder.Path()));
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    const QModelIndex root = model->index(QString::fromStdString(folder.Path()));
    // The wait is for the three matching files. All rows are then listed, so any extra file the
    // filter let through would show up in the comparison.
    ASSERT_TRUE(WaitFor([&] { return model->rowCount(root) >= 3; }));
    QStringList shown;
    for (int row = 0; row < model->rowCount(root); ++row)
        shown << model->fileName(model->index(row, 0, root));
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"lower.klom_at", "shout.KLOM_AT", "upper.KLom_AT"}));

    QFileDialog save;
    SetUpSaveDialog(save);
    EXPECT_EQ(save.defaultSuffix(), QStringLiteral("KLom_AT"));
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    // Saving over an existing file still asks for confirmation.
    EXPECT_FALSE(save.testOption(QFileDialog::DontConfirmOverwrite));
}
