/*
 * Sets up and drives the running terminal for widget tests. CleanEnvironment points HOME,
 * XDG_CONFIG_HOME and XDG_RUNTIME_DIR at a temporary folder and sends QSettings there too.
 * ModalWatcher polls every 10 ms and answers whichever modal widget is active, using queued
 * answers and files before its defaults. RunningApp starts the application with -H prepended,
 * waits for its main window to become active, and on destruction marks the document as saved so
 * closing asks nothing.
 */
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/core/CLorvexDoc.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QThread>
#include <QTest>
#include <QAbstractButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velmora::testing {

// home_ is declared before the ScopedEnv members, so the folder exists when they read its path.
CleanEnvironment::CleanEnvironment()
    : homeEnv_("HOME", home_.Path()),
      configEnv_("XDG_CONFIG_HOME", home_.File(".config")),
      runtimeEnv_("XDG_RUNTIME_DIR", home_.Path())
{
    chmod(home_.Path().c_str(), 0700);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home_.File(".config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(home_.File(".config")));
}

CleanEnvironment::~CleanEnvironment() = default;

QString CleanEnvironment::DefaultParametersFile() const
{
    return lorvex::CLorvexDoc::DefaultParametersPath();
}

ModalWatcher::ModalWatcher(QMessageBox::StandardButton answer) : answer_(answer)
{
    connect(&timer_, &QTimer::timeout, this, &ModalWatcher::Check);
    timer_.start(10);
}

void ModalWatcher::Check()
{
    QWidget* modal = QApplication::activeModalWidget();
    // There is no handled mark here: a window still active on the next tick is answered again and
    // its name recorded again.
    if (!modal)
        return;
    names << modal->objectName();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        texts << box->text();
        const QMessageBox::StandardButton answer = answers_.isEmpty() ? answer_ : answers_.takeFirst();
        // A box without that button is still closed, with the answer as its result code.
        if (QAbstractButton* button = box->button(answer))
            button->click();
        else
            box->done(answer);
    } else if (auto* files = qobject_cast<QFileDialog*>(modal); files && !files_.isEmpty()) {
        // Typed into the name field, as a user does; the dialog's own
        // checks run on accepting.
        const QString path = files_.takeFirst();
        // fileNameEdit is the name field of Qt's own file dialog; selectFile is the fallback when
        // that field is absent.
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        else
            files->selectFile(path);
        static_cast<QDialog*>(files)->accept();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    }
}

RunningApp::RunningApp(const QStringList& arguments)
{
    QStringList args = arguments;
    args.prepend(QStringLiteral("-H"));
    started = app.InitInstance(args);
    view = app.View;
    frame = app.MainFrame;
    if (frame) {
        frame->activateWindow();
        // Keyboard tests need the active window; without it they would
        // fail later for a reason that does not show.
        if (!QTest::qWaitForWindowActive(frame, 20000))
            ADD_FAILURE() << "the main window never became active";
    }
}

RunningApp::~RunningApp()
{
    // Tests close without prompts unless they test closing.
    if (app.Document)
        app.Document->SavedCopy = app.Document->Record;
}

// Each value keeps only its low 8 bits, e.g. 0x141 becomes 0x41 and -1 becomes 255.
std::vector<unsigned char> Bytes(std::initializer_list<int> values)
{
    std::vector<unsigned char> out;
    for (int v : values)
        out.push_back(static_cast<unsigned char>(v));
    return out;
}

} // namespace velmora::testing
