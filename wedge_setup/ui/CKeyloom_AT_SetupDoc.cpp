/*
 * Carries out New, Open and Save on the blocks this document inherits, and reports through the two
 * callbacks given at construction: the title setter and the message box. Once a view is linked,
 * New and Open reload its pages. After Open and Save, the caller sets the path and the modified
 * flag.
 */
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"

#include "wedge_setup/core/SetupFile.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"

#include <QFileInfo>

namespace velmora::keyloom {

CKeyloom_AT_SetupDoc::CKeyloom_AT_SetupDoc(std::function<void(const QString&)> setTitle,
                                           std::function<void(const QString&)> showMessage)
    : setTitle_(std::move(setTitle)), showMessage_(std::move(showMessage))
{
}

bool CKeyloom_AT_SetupDoc::OnNewDocument()
{
    PathName.clear();
    setTitle_(QString());
    SetFactoryDefaults();
    if (View) {
        View->ReloadAllPages();
        View->EnableAllPages(View->Connected());
    }
    Modified = false;
    OpenedFromFile = 0;
    return true;
}

bool CKeyloom_AT_SetupDoc::OnOpenDocument(const QString& path)
{
    QString error;
    // Reads, then marks the blocks as saved and as opened from a file.
    if (!ReadSetupFile(path, *this, error)) {
        showMessage_(error);
        return false;
    }
    if (View) {
        View->ReloadAllPages();
        // A setup read from a file is editable even with no device connected; New enables the
        // pages only while connected.
        View->EnableAllPages(true);
        View->UpdateModifiedIndication();
    }
    setTitle_(QFileInfo(path).fileName());
    return true;
}

bool CKeyloom_AT_SetupDoc::OnSaveDocument(const QString& path)
{
    QString error;
    if (!WriteSetupFile(path, *this, error)) {
        showMessage_(error);
        return false;
    }
    return true;
}

} // namespace velmora::keyloom
