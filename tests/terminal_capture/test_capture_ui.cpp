// Capture to file in the running terminal: its entries after the File
// menu's own, the dialog, the toolbar button and status text while it runs,
// the choices kept in the profile.
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/capture/CCaptureDialog.h"
#include "terminal/capture/CaptureUi.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace velmora::lorvex;
using namespace velmora::lorvex::capture;
using namespace velmora::testing;

namespace {

// Collects the texts of a menu's entries with separators skipped, so an index found in the list
// counts entries only.
QStringList Texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* a : actions) {
        if (!a->isSeparator())
            texts << a->text();
    }
    return texts;
}

// Returns an empty array when the file cannot be opened, so a wait on its contents keeps polling
// until the file exists.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CaptureUi, MenuDialogButtonAndStatus)
{
    CleanEnvironment env;
    PtyPair device;
    env.Ports().Link(3, device.SlavePath());
    TempDir folder;
    RunningApp run({ QStringLiteral("-C3") });
    ASSERT_TRUE(run.started);
    CaptureUi* ui = run.frame->Capture();
    ASSERT_NE(ui, nullptr);

    // The File menu is taken as the menu of the menu bar's first action.
    QMenu* file = run.frame->menuBar()->actions().constFirst()->menu();
    const QStringList texts = Texts(file->actions());
    // indexOf gives -1 when the entry is absent, which the assertion turns into a failure before
    // `start` is compared against it.
    const qsizetype exit = texts.indexOf(QStringLiteral("E&xit"));
    ASSERT_GE(exit, 0);
    // After the described entries (other features may come between).
    const qsizetype start = texts.indexOf(QStringLiteral("&Capture to File..."));
    EXPECT_GT(start, exit);
    // Taking two entries from `start` also checks that "Stop Capture" comes right after "Capture
    // to File...".
    EXPECT_EQ(texts.mid(start, 2), (QStringList{ "&Capture to File...", "Stop Capture" }));
    QAction* button = nullptr;
    for (QAction* a : run.frame->findChild<QToolBar*>(QStringLiteral("Standard"))->actions()) {
        if (a->objectName() == QLatin1String("CaptureButton"))
            button = a;
    }
    ASSERT_NE(button, nullptr);
    // The toolbar button stays hidden while no capture runs.
    EXPECT_FALSE(button->isVisible());

    // The dialog suggests the documents folder and a dated name without
    // colons; the test points it at its own folder.
    QString suggestedFolder;
    QString suggestedName;
    // trigger() below does not return until the modal dialog closes, so this zero-delay timer runs
    // inside the dialog's event loop. It reads the suggested folder and name before overwriting
    // them, then accepts the dialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CCaptureDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* folderEdit = dialog->findChild<QLineEdit*>(QStringLiteral("CaptureFolder"));
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("CaptureName"));
        suggestedFolder = folderEdit->text();
        suggestedName = nameEdit->text();
        folderEdit->setText(QString::fromStdString(folder.Path()));
        nameEdit->setText(QStringLiteral("ui.log"));
        dialog->findChild<QRadioButton*>(QStringLiteral("CaptureReplace"))->setChecked(true);
        // The combo indexes are set from enum values, so this relies on the items being listed in
        // enum order.
        dialog->findChild<QComboBox*>(QStringLiteral("CaptureFormat"))->setCurrentIndex(static_cast<int>(CaptureFormat::Text));
        dialog->findChild<QComboBox*>(QStringLiteral("CaptureStamps"))->setCurrentIndex(static_cast<int>(StampFormat::Iso8601));
        dialog->accept();
    });
    run.frame->findChild<QAction*>(QStringLiteral("ID_FILE_CAPTURE"))->trigger();
    // The dialog was accepted inside trigger(), so the capture must already be running when it
    // returns.
    ASSERT_TRUE(ui->Capture().IsCapturing());
    EXPECT_EQ(suggestedFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Lorvex_COM3_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.log$")).match(suggestedName).hasMatch())
        << suggestedName.toStdString();
    EXPECT_TRUE(button->isVisible());
    auto* status = run.frame->findChild<QLabel*>(QStringLiteral("CaptureStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().contains(QStringLiteral("ui.log"))) << status->text().toStdString();

    const QString path = QString::fromStdString(folder.File("ui.log"));
    device.Send("hello\r\n");
    // In a Text capture the stamp comes before " RX", and CR LF ends the line, so the line is only
    // matched once "hello" has been written as a whole line.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(path).contains(" RX hello\n"); }, 10000));
    // The checks right after this line expect Stop to have written the "capture stopped" marker
    // and hidden the button by the time trigger() returns.
    button->trigger();
    EXPECT_FALSE(ui->Capture().IsCapturing());
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(ReadFile(path).endsWith(" -- capture stopped\n"));
    // The first line must carry an ISO 8601 stamp with a numeric offset and milliseconds, as
    // chosen in the dialog.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d -- capture started\n"))
                    .match(QString::fromUtf8(ReadFile(path)))
                    .hasMatch());

    // The next capture starts from the same choices, with a fresh name.
    const CaptureOptions next = CCaptureDialog::LastOptions(3);
    // The kept options for COM3 keep the folder, replace mode, format and stamps; only the folder
    // of the path is checked, since the name is fresh.
    EXPECT_EQ(QFileInfo(next.path).absolutePath(), QString::fromStdString(folder.Path()));
    EXPECT_FALSE(next.append);
    EXPECT_EQ(next.format, CaptureFormat::Text);
    EXPECT_EQ(next.stamps, StampFormat::Iso8601);
}

} // namespace

namespace {

// -L<file> starts a raw capture of the received bytes at start-up,
// appending to the file.
TEST(CaptureUi, CommandLineStartsARawCaptureThatAppends)
{
    CleanEnvironment env;
    PtyPair device;
    env.Ports().Link(3, device.SlavePath());
    TempDir folder;
    // The space in the name checks that a path given after -L is passed whole, as one argument.
    const QString path = QString::fromStdString(folder.File("from script.log"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept\n");
    old.close();
    RunningApp run({ QStringLiteral("-C3"), QStringLiteral("-L") + path });
    ASSERT_TRUE(run.started);
    const CCaptureSession& capture = run.frame->Capture()->Capture();
    ASSERT_TRUE(capture.IsCapturing());
    EXPECT_EQ(capture.Options().format, CaptureFormat::Raw);
    device.Send(std::string("\x01raw\r\n\xff", 7));
    // 12 bytes is the 5 of "kept\n" plus the 7 fed. The raw format keeps \x01, CR LF and \xff
    // unchanged and appends after the old content.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(path).size() == 12; }, 10000));
    EXPECT_EQ(ReadFile(path), QByteArray("kept\n\x01raw\r\n\xff", 12));
}

} // namespace
