#include "terminal/ui/CPrintCommand.h"

#include "terminal/ui/CPrintSupport.h"
#include "terminal/ui/CVideoScreen.h"

#include "common/ui/MessageBox.h"

#include <QEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace velmora::lorvex {

const QString CPrintCommand::NothingToPrintText = QStringLiteral("Nothing available to print.     ");
const QString CPrintCommand::PrintFailedText = QStringLiteral("Unable to print the communications window.     ");

CPrintCommand::CPrintCommand(QWidget* messageParent) : parent_(messageParent), chooser_(&CPrintCommand::ShowPrintDialog) {}

namespace {

// Keeps a widget hidden whenever its dialog shows it again. The print
// dialog of some platforms shows its page-range group whatever the options
// say; the page is fixed, so there is no range to choose.
class KeepHidden : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            QMetaObject::invokeMethod(static_cast<QWidget*>(watched), &QWidget::hide, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool CPrintCommand::ShowPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // The range first: setting it offers the page range, which the options
    // then take away again.
    dialog.setMinMax(1, 1);
    dialog.setFromTo(1, 1);
    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    options &= ~(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection |
                 QAbstractPrintDialog::PrintCurrentPage);
    options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    if (QWidget* range = dialog.findChild<QWidget*>(QStringLiteral("gbPrintRange"))) {
        range->hide();
        range->installEventFilter(new KeepHidden(range));
    }
    return dialog.exec() == QDialog::Accepted;
}

void CPrintCommand::Run(CVideoScreen& screen, const QString& title, int printerPoints)
{
    lastLines_ = -1;
    const bool hadSelection = screen.textCursor().hasSelection();
    if (!hadSelection)
        screen.selectAll();
    const QString text = screen.SelectedText();
    // Without a selection of the user's, the caret goes back to the end
    // with nothing selected, whatever happens.
    auto restore = [&] {
        if (!hadSelection)
            screen.moveCursor(QTextCursor::End);
    };
    if (text.isEmpty()) {
        restore();
        ui::ShowMessage(parent_, NothingToPrintText);
        return;
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setFromTo(1, 1);
    // The page's own margins come from CPrintSupport; the printer keeps
    // only what it cannot print on.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!chooser_ || !chooser_(printer, parent_)) {
        restore();
        return;
    }

    if (printerPoints < 7 || printerPoints > 12)
        printerPoints = 9;
    const std::time_t now = clock_ ? clock_() : std::time(nullptr);
    const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    bool ok = false;
    QPainter painter;
    if (painter.begin(&printer)) {
        int lines = 0;
        {
            CPrintSupport page(painter);
            lines = page.ComposePage(title, text, printerPoints, now);
        }
        ok = painter.end() && printer.printerState() != QPrinter::Error;
        if (ok)
            lastLines_ = lines;
    }
    restore();
    if (!ok)
        ui::ShowMessage(parent_, PrintFailedText + QStringLiteral("\n\n") + target + QStringLiteral("     "));
}

} // namespace velmora::lorvex
