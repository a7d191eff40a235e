// What the device link needs from the window: message boxes, the wait
// cursor and the pages. The window implements it; tests record through it.
#pragma once

#include <QString>

namespace velmora::keyloom {

class DeviceLinkUi {
public:
    virtual ~DeviceLinkUi() = default;

    // A modal message box with one OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // The wait cursor; calls nest.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    // A search is about to start from cleared, defaulted blocks: the window
    // runs its new-document step, reloads the pages, clears the status lines
    // and lets pending paint work run.
    virtual void FindStarting() {}
    // The blocks read from the device are in the document and marked as the
    // device copy: the pages show them (or a setup file named on the command
    // line is opened now instead).
    virtual void DeviceBlocksRead() {}
    // The current blocks were reset to the factory defaults: the pages show them.
    virtual void ShowBlocks() {}
    // After a successful write: the input-port settings may have changed.
    virtual void ShowInputSettings() {}
    // The current blocks were marked as the device copy after a write.
    virtual void UpdateModifiedIndication() {}
};

// Keeps the wait cursor up for a scope.
class WaitCursor {
public:
    explicit WaitCursor(DeviceLinkUi& ui) : ui_(ui) { ui_.BeginWaitCursor(); }
    ~WaitCursor() { ui_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    DeviceLinkUi& ui_;
};

} // namespace velmora::keyloom
