// "Print Communications Window": the selection of the communications
// screen (or all of its text) on one page, through the print dialog. A
// printer that fails is reported; nothing is printed silently empty.
#pragma once

#include <QString>

#include <ctime>
#include <functional>

class QPrinter;
class QWidget;

namespace velmora::lorvex {

class CVideoScreen;

class CPrintCommand {
public:
    static const QString NothingToPrintText;
    static const QString PrintFailedText;

    // Lets the user choose the printer; false when nothing is to print.
    using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;

    explicit CPrintCommand(QWidget* messageParent);
    virtual ~CPrintCommand() = default;

    // Prints `screen`'s selection, or all of it when nothing is selected
    // (the caret then goes back to the end), headed by `title`, with the
    // body at `printerPoints` (7 to 12; 9 otherwise).
    void Run(CVideoScreen& screen, const QString& title, int printerPoints);

    // The print dialog: page range fixed at 1, no selection or current-page
    // choice; printing to a PDF file stays offered for desktops without a
    // printer.
    static bool ShowPrintDialog(QPrinter& printer, QWidget* parent);

    void SetPrinterChooser(PrinterChooser chooser) { chooser_ = std::move(chooser); }
    // The time the header shows (the current time unless set).
    void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }
    // Body lines the last page held; -1 when nothing was printed.
    int LastLinesPrinted() const { return lastLines_; }

private:
    QWidget* parent_;
    PrinterChooser chooser_;
    std::function<std::time_t()> clock_;
    int lastLines_ = -1;
};

} // namespace velmora::lorvex
