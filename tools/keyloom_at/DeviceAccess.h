// The setup utility's device sequences without a window: one device link
// whose messages are kept instead of shown, and every failure turned into an
// exit code. A terminal asked to let go of its port keeps it released across
// the steps of one command and gets it back once, when the command ends.
#pragma once

#include "tools/keyloom_at/Report.h"

#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/core/DeviceLinkUi.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace velmora::keyloom::cli {

// The link's messages, kept for the caller to print; no cursor, no pages.
class CliLinkUi : public DeviceLinkUi {
public:
    void ShowMessage(const QString& text) override
    {
        // The same message twice in a row (no ports: once from the port
        // list, once from the search) is said once.
        if (messages_.isEmpty() || messages_.last() != text)
            messages_ << text;
    }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    const QStringList& Messages() const { return messages_; }
    QStringList Take() { return std::exchange(messages_, {}); }

private:
    QStringList messages_;
};

class DeviceAccess {
public:
    DeviceAccess();
    ~DeviceAccess();
    DeviceAccess(const DeviceAccess&) = delete;
    DeviceAccess& operator=(const DeviceAccess&) = delete;

    // The installed ports, ascending, with the device path of each.
    std::vector<std::pair<int, QString>> InstalledPorts();

    // Finds the device as the setup utility does (port 0) or on COMport
    // alone; its port is left open for the next step.
    bool Find(int port);
    // After Find: reads both copies of every block.
    bool Read(SetupBlocks& blocks);
    // After Read: the identity strings.
    bool ReadIdentity(DeviceIdentity& identity);
    // After Find: sends `setup` with echo verification; `sent` gets the
    // blocks as written (the device may have reported its input settings).
    bool Write(const SetupBlocks& setup, SetupBlocks& sent);
    // After Find: factory reset, then the device is found and read again.
    bool Reset(SetupBlocks& readBack);

    // The port of the device found last.
    int Port() const { return link_.DevicePort; }
    const Failure& LastFailure() const { return failure_; }
    // The messages of the last step that did not fail (e.g. "no ports").
    QStringList TakeMessages() { return ui_.Take(); }

    // Tells the terminals that were asked to let go of their port to take
    // it back (also done at destruction).
    void HandBack();

private:
    void CloseForNextStep();
    bool Search();
    bool Fail(int code, const QStringList& ownLines = {});
    bool FailSearch();
    bool FailOpen();

    CliLinkUi ui_;
    CSerial_Com link_;
    Failure failure_;
};

} // namespace velmora::keyloom::cli
