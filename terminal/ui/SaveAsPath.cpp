/*
 * Loops over a file dialog until a path in an existing folder is confirmed, proposing the last
 * chosen path again each time round. The dialog itself asks nothing; the existence checks and the
 * Yes/No boxes here decide whether the loop returns the path or reopens the dialog.
 */
#include "terminal/ui/SaveAsPath.h"

#include "common/ui/MessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace velmora::lorvex {

namespace {

const char* const kTitle = "Save Lorvex Configuration File As";
const char* const kFilter = "Lorvex Configuration Files (*.lvx)";

bool Confirm(QWidget* parent, const QString& name, const QString& text, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kTitle), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(name);
    box.setDefaultButton(defaultButton);
    // Only Yes confirms; closing the box counts as No.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

QString OverwriteQuestion(const QString& path)
{
    // Only the file name is shown, not the folder.
    return QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName());
}

QString CreateQuestion(const QString& path)
{
    return QStringLiteral("%1\nThis file does not exist.\nDo you want to create it?").arg(QFileInfo(path).fileName());
}

QString AskSaveAsPath(QWidget* parent, const QString& start)
{
    QString proposal = start;
    for (;;) {
        QFileDialog dialog(parent, QString::fromLatin1(kTitle), QString(), QString::fromLatin1(kFilter));
        dialog.setObjectName(QStringLiteral("SaveAsDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Both questions are asked below, the same way on every platform.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setSizeGripEnabled(true);
        if (!proposal.isEmpty())
            dialog.selectFile(proposal);
        // Cancel, or an accept with nothing selected, gives an empty path.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString path = dialog.selectedFiles().first();
        // Kept so a refused or failed name is offered again when the dialog reopens.
        proposal = path;
        const QFileInfo info(path);
        // A folder that does not exist gets a message and the dialog again, never a question.
        if (!info.absoluteDir().exists()) {
            ui::ShowMessage(parent, QStringLiteral("%1\nPath does not exist.\nCheck the path and try again.").arg(info.absolutePath()));
            continue;
        }
        // Replacing a file is the risky answer; a new name was chosen on
        // purpose, so creating it is the default.
        const bool confirmed = info.exists() ? Confirm(parent, QStringLiteral("OverwritePrompt"), OverwriteQuestion(path), QMessageBox::No)
                                             : Confirm(parent, QStringLiteral("CreatePrompt"), CreateQuestion(path), QMessageBox::Yes);
        if (confirmed)
            return path;
    }
}

} // namespace velmora::lorvex
