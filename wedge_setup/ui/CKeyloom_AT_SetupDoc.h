// The setup utility's document: the blocks of the core's document data plus
// what the window adds, the path of the setup file, the modified flag of the
// save prompt, and the new/open/save steps that keep the pages and the title
// in step with the blocks.
#pragma once

#include "wedge_setup/core/SetupDocData.h"

#include <QString>

#include <functional>

namespace velmora::keyloom {

class CKeyloom_AT_SetupView;

class CKeyloom_AT_SetupDoc : public CKeyloom_AT_SetupDocData {
public:
    // setTitle: the application's SetMainTitle; showMessage: a modal box.
    CKeyloom_AT_SetupDoc(std::function<void(const QString&)> setTitle, std::function<void(const QString&)> showMessage);

    // Set by the view when it is created; the steps below leave the pages
    // alone before.
    CKeyloom_AT_SetupView* View = nullptr;

    // File New and the start: factory defaults, empty title, pages reloaded.
    bool OnNewDocument();
    // Reads a setup file into the current blocks; on failure shows the
    // message with the path and changes nothing.
    bool OnOpenDocument(const QString& path);
    // Writes the current blocks to `path` whole or not at all.
    bool OnSaveDocument(const QString& path);

    QString PathName;
    bool Modified = false;

private:
    std::function<void(const QString&)> setTitle_;
    std::function<void(const QString&)> showMessage_;
};

} // namespace velmora::keyloom
