// The window's side of the device link, in two parts. ViewLinkUi does the
// work on the GUI thread: message boxes, the wait cursor, the new-document
// step before a search, the pages after a read. LinkUiBridge is what the link
// holds: it may be called from the sequence's worker thread and carries each
// call to the GUI thread, waiting for it, so the bytes on the wire and the
// order of the link's steps stay as they are on the caller's thread.
#pragma once

#include "wedge_setup/core/DeviceLinkUi.h"

namespace velmora::keyloom {

class CKeyloom_AT_SetupApp;
class SequenceRunner;

class ViewLinkUi : public DeviceLinkUi {
public:
    explicit ViewLinkUi(CKeyloom_AT_SetupApp& app);

    void ShowMessage(const QString& text) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void FindStarting() override;
    void DeviceBlocksRead() override;
    void ShowBlocks() override;
    void ShowInputSettings() override;
    void UpdateModifiedIndication() override;

private:
    CKeyloom_AT_SetupApp& app_;
};

class LinkUiBridge : public DeviceLinkUi {
public:
    LinkUiBridge(SequenceRunner& runner, DeviceLinkUi& gui);

    void ShowMessage(const QString& text) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void FindStarting() override;
    void DeviceBlocksRead() override;
    void ShowBlocks() override;
    void ShowInputSettings() override;
    void UpdateModifiedIndication() override;

private:
    SequenceRunner& runner_;
    DeviceLinkUi& gui_;
};

} // namespace velmora::keyloom
