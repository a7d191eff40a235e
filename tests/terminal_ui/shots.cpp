// Takes pictures of the terminal for a person to look at: the main window
// with its character set panel, the Serial Port and Setup dialogs, and a
// printed page as a PDF file. Not a test; run it under a display (xvfb-run
// with QT_QPA_PLATFORM=xcb) with a folder for the pictures:
//   terminal_ui_shots /tmp/shots
#include "tests/terminal_ui/UiTestSupport.h"
#include "tests/support/Shots.h"

#include "terminal/ui/CDialogCommands.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CVideoScreen.h"
#include "terminal/ui/PrintFonts.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

using namespace velmora::lorvex;
using namespace velmora::testing;

namespace {

// Pictures the next modal dialog that `open` brings up, then closes it.
bool ShootDialog(const QString& folder, const QString& name, const std::function<void()>& open)
{
    bool ok = false;
    QTimer::singleShot(0, [&] {
        WaitFor([] { return QApplication::activeModalWidget() != nullptr; });
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ok = SaveShot(dialog, folder, name);
        dialog->reject();
    });
    open();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    const QString folder = ShotFolder(argc, argv, "terminal_ui_shots");
    if (folder.isEmpty())
        return 2;

    CleanEnvironment env;
    PtyPair com1, com3, com10;
    env.Ports().Link(1, com1.SlavePath());
    env.Ports().Link(3, com3.SlavePath());
    env.Ports().Link(10, com10.SlavePath());
    RunningApp run({QStringLiteral("-C3")});
    com3.Send(std::string("Reading 1: +0012.345 mm\r\nReading 2: +0012.351 mm\r\n\x1b*\r\n"));
    WaitFor([&] { return run.view->CommScreen()->ShownText().contains(QStringLiteral("Reading 2")); });
    bool ok = SaveShot(run.frame, folder, QStringLiteral("main_window"));
    ok = ShootDialog(folder, QStringLiteral("serial_port_dialog"),
                     [&] { run.view->findChild<QPushButton*>(IdName(IDC_SERIAL_PORT))->click(); }) && ok;
    ok = ShootDialog(folder, QStringLiteral("setup_dialog"),
                     [&] { run.view->findChild<QPushButton*>(IdName(IDC_SETUP))->click(); }) && ok;

    // A printed page: a PDF file beside the pictures.
    QString text;
    for (int i = 1; i <= 120; ++i)
        text += QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog 0123456789\r\n").arg(i, 3, 10, QLatin1Char('0'));
    com3.Send(text.toStdString());
    WaitFor([&] { return run.view->CommScreen()->ShownText().contains(QStringLiteral("Line 120")); });
    const QString pdf = folder + QStringLiteral("/printed_page.pdf");
    auto* commands = run.view->findChild<CDialogCommands*>();
    commands->Printing().SetPrinterChooser([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    run.frame->Print();
    std::printf("%s %s\n", QFile::exists(pdf) ? "wrote" : "FAILED", qPrintable(pdf));
    std::printf("faces: Arial -> %s, Lucida Console -> %s\n", qPrintable(ResolvedPrintFamily(3)),
                qPrintable(ResolvedPrintFamily(0)));
    return ok && QFile::exists(pdf) ? 0 : 1;
}
