/*
 * Shows text in a modal box with one OK button, titled with the application name, and waits until
 * it is closed.
 */
#include "common/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace velmora::ui {

void ShowMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

} // namespace velmora::ui
