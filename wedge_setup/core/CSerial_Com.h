// The device link: finds the Keyloom AT on a serial port, reads and writes
// its blocks with verification, resets it, reads its identity, and asks a
// running terminal to let go of the port meanwhile. Always 9600-N-8-1.
#pragma once

#include "wedge_setup/core/DeviceLinkUi.h"
#include "wedge_setup/core/SetupDocData.h"

#include "common/serial/CRS232.h"
#include "common/serial/PortMap.h"

#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace velmora::keyloom {

// Texts the device reports about itself.
struct DeviceIdentity {
    QString Product;
    QString Model;
    QString FirmwareVersion;
    QString FirmwareDate;
    QString SerialNumber;
};

namespace link {
inline constexpr const char* NoPortsMessage = "There are no serial ports installed on this computer.";
inline constexpr const char* ReadParameterFailed = "Unable to read the Keyloom parameter data.";
inline constexpr const char* ReadParsingFailed = "Unable to read the Keyloom parsing data.";
inline constexpr const char* SendFailed = "Unable to send the paramter data to Keyloom.";
inline constexpr const char* ResetNoAck =
    "Unable to communicate with Keyloom.\n\nPress the \"Find the Keyloom\" button tp reconnect to Keyloom.";
inline constexpr const char* InformationFailed = "Unable to read the Information Data from the Keyloom AT.";
inline constexpr const char* CableAdvice =
    "Be sure the USB cable is connected to your PC and the \"RS-232 & Prog\" port on the Keyloom AT.";
inline constexpr const char* NotSentLine = "No setup information was sent to Keyloom AT.\n";
inline constexpr const char* NotResetLine = "The Keyloom AT parameters were not reset.\n";
inline constexpr const char* NoInformationLine = "The Keyloom AT information cannot be displayed.\n";
inline constexpr const char* DefaultProduct = "Serial keyboard wedge";
// The identification reply begins with these 13 bytes.
inline constexpr char IdentifyPrefix[] = "\rKLOM-AT-00, ";
inline constexpr int IdentifyReplyLength = 18;
// The message of a search that found no device; `checked` are the ports
// searched, in ascending order.
QString NotFoundMessage(const std::vector<int>& checked);
} // namespace link

// The link's waits and time-outs, in milliseconds (inter-byte unless noted).
// The setup utility and the command-line tool keep these values; the fuzz
// targets shorten them so that a run over a fake line takes moments.
struct LinkTiming {
    unsigned QuietMs = 20;          // silence before identification and writing; pause after a read
    unsigned QuietLimitMs = 500;    // total: waiting for that silence on a line that keeps sending
    unsigned IdentifyMs = 500;      // identification reply
    unsigned BlockMs = 250;         // block read or echo
    unsigned RecordMs = 250;        // one detected-settings record
    unsigned RecordsLimitMs = 2000; // total: detected-settings records from a device that never stops
    unsigned LineMs = 200;          // one identity line
    unsigned WriteAckMs = 3000;     // total: acknowledge after a write
    unsigned ResetPauseMs = 3200;   // after the reset command
    unsigned ResetPollMs = 50;      // total: each of the acknowledge polls after a reset
    unsigned AfterWriteMs = 50;     // pause at the end of a successful write
    unsigned ReleaseWaitMs = 1000;  // for a terminal to close its port
    unsigned TransmitSettleMs = 20; // for the last command to leave before the port closes
};

class CSerial_Com {
public:
    explicit CSerial_Com(DeviceLinkUi& ui);
    virtual ~CSerial_Com();
    CSerial_Com(const CSerial_Com&) = delete;
    CSerial_Com& operator=(const CSerial_Com&) = delete;

    int Connected = 0;
    int TerminalReleased = 0;
    velmora::serial::CRS232 Engine;
    int DevicePort = 1;
    const int DeviceBaud = 9600;
    std::array<int, velmora::serial::MaxPorts> Installed{};
    std::vector<std::string> PortNames;
    std::array<int, velmora::serial::MaxPorts> SearchPorts{};

    // For callers that run several sequences in a row without a window (the
    // command-line tool). While set, Disconnect(1) closes the port but keeps
    // the terminals released, so a terminal taking its port back cannot race
    // the next sequence for it; clearing it and calling Disconnect(1) hands
    // the port back. The window never sets it.
    bool KeepTerminalReleased = false;
    // After a failed block read or write, the block it stopped at: 0 the
    // parameter block, 1 to 3 the parsing block of that group; -1 otherwise.
    int FailedBlock = -1;
    // The ports the last search could not open, and why, in search order.
    std::vector<std::pair<int, velmora::serial::OpenError>> UnopenedPorts;
    LinkTiming Timing;

    void ListInstalledPorts();
    void UpdateSearchPorts();
    bool FindDevice();
    // The steps of FindDevice, for a caller that searches the ports its own
    // way. TryLastPort: the port the device was last found on, when it is
    // searched (left open when the device answers there). PrepareSearch:
    // closes the port and has the terminals let go of theirs; false, after
    // the message, when no port is to be searched. ProbePort: opens `port`
    // and asks for the device, left open when it answers (DevicePort then
    // names it); a port that does not open joins UnopenedPorts. It shows
    // nothing, so probes may run on several links at once.
    bool TryLastPort();
    bool PrepareSearch();
    bool ProbePort(int port);
    // Ends a probe whose device answered but is not the one taken: echo
    // back on, as every sequence leaves the device, then the port closed.
    void EndProbe();
    bool Identify();
    bool WaitForAck(unsigned ms);
    bool OpenDevicePort();
    void ReleaseTerminalPort();
    void Disconnect(int notify);
    void SaveLastPort();

    // The Home tab's Find: defaults, search, then read both copies of every
    // block. True when the device's blocks are now the document's.
    bool Find(CKeyloom_AT_SetupDocData& doc);
    // Reads the blocks from the device whose port FindDevice left open.
    bool ReadBlocks(CKeyloom_AT_SetupDocData& doc);
    // Send Setup: writes every block and checks the echo.
    bool SendSetup(CKeyloom_AT_SetupDocData& doc);
    // Set to Defaults: resets the device, waits until it is ready, finds it
    // again and reads back its new contents.
    bool ResetToDefaults(CKeyloom_AT_SetupDocData& doc);
    // Information: opens the port (false after a message when it cannot);
    // then ReadIdentity runs the exchange and closes it.
    bool OpenForIdentity();
    bool ReadIdentity(DeviceIdentity& identity);

    // Reads the detected input settings into the block (only records within
    // range and with parity E, N or O count; the last one wins).
    void ReadDetectedInputSettings(ParameterBlock& block);

private:
    bool OpenAt(int port);
    void Send(const char* command);
    void SendBytes(const uint8_t* data, int length);
    int ReadLine(QString& text, int maxLength);
    void Pause(unsigned ms);
    QString OpenFailedMessage(const char* line) const;

    DeviceLinkUi& ui_;
    std::chrono::steady_clock::time_point lastSend_{};
};

} // namespace velmora::keyloom
