/*
 * Configures and runs the file dialogs for opening and saving setup files. Both dialogs share the
 * setup file filter with case-insensitive matching, stay writable and have a size grip. Run
 * returns the first selected path, or an empty string when nothing is chosen.
 */
#include "wedge_setup/ui/SetupFileDialogs.h"

#include "wedge_setup/core/SetupFile.h"

#include <QFileDialog>

namespace velmora::keyloom {

namespace {

void SetUpCommon(QFileDialog& dialog)
{
    dialog.setNameFilter(QString::fromLatin1(SetupFileFilter));
    // Files written elsewhere may carry the extension in another case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
}

QString Run(QFileDialog& dialog)
{
    // A cancelled dialog and an accepted one with no selection both give an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void SetUpOpenDialog(QFileDialog& dialog)
{
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setWindowTitle(QString::fromLatin1(OpenSetupTitle));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    SetUpCommon(dialog);
}

void SetUpSaveDialog(QFileDialog& dialog)
{
    dialog.setObjectName(QStringLiteral("SaveAsDialog"));
    dialog.setWindowTitle(QString::fromLatin1(SaveSetupTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The setup extension is added when the typed name has no suffix.
    dialog.setDefaultSuffix(QString::fromLatin1(SetupFileExtension));
    SetUpCommon(dialog);
}

QString AskOpenSetupFile(QWidget* parent)
{
    QFileDialog dialog(parent);
    SetUpOpenDialog(dialog);
    return Run(dialog);
}

QString AskSaveSetupFile(QWidget* parent, const QString& currentPath)
{
    QFileDialog dialog(parent);
    SetUpSaveDialog(dialog);
    // An empty path leaves the dialog's default name and folder unchanged.
    if (!currentPath.isEmpty())
        dialog.selectFile(currentPath);
    return Run(dialog);
}

} // namespace velmora::keyloom
