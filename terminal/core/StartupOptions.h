// The terminal's start-up options: what the command line asked for. Every
// member starts at its not-given value. The command line fills them once;
// the document and the main view read them (and the document resets the
// command-set codes when a new configuration is started or a file opened).
#pragma once

#include <QString>

#include <cstdint>

namespace velmora::lorvex {

// The not-given value of the 8-bit options.
constexpr uint8_t OptionNotGiven = 0xFF;

struct StartupOptions {
    // Customer command set 1 to 7 (-A CUST_...); 0 = none. While non-zero,
    // Save is disabled.
    int CustomerSetCode = 0;
    // 1: a configuration file was handed to the document before the main
    // view was set up; the view opens ConfigPath itself.
    int OpenPending = 0;
    // Full path of the configuration file last handed to the document.
    QString ConfigPath;
    // Command set 0 to 14 to make current; 9 when a customer set is active.
    uint8_t CommandSetCode = OptionNotGiven;
    uint8_t PortOption = OptionNotGiven;      // 1 to 200
    uint8_t ParityOption = OptionNotGiven;    // 'E', 'M', 'N', 'O' or 'S'
    uint8_t DataBitsOption = OptionNotGiven;  // 5 to 8
    uint8_t StopBitsOption = OptionNotGiven;  // 1, 2 or 15 (one and a half)
    uint8_t DtrOption = OptionNotGiven;       // 0 low, 1 high at every port open
    uint8_t RtsOption = OptionNotGiven;       // 0 low, 1 high at every port open
    int32_t BaudOption = -1;                  // one of the eleven baud rates
    int NoSplash = 0;                         // 1: no splash box
    // -L<file>: a raw capture of the received bytes, appended to the file.
    QString CaptureFile;

    // What start-up does with the document: a new (default) configuration,
    // or open FileName (the last configuration-file argument).
    enum class Shell { FileNew, FileOpen };
    Shell ShellCommand = Shell::FileNew;
    QString FileName;
};

} // namespace velmora::lorvex
