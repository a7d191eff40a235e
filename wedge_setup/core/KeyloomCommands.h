// The Keyloom AT's command strings, as the device link sends them and the
// simulator answers them. Each exists here once.
#pragma once

#include <string>

namespace velmora::keyloom::cmd {

inline constexpr const char* EchoOff = "<$:E0";          // stop echoing typed data
inline constexpr const char* EchoOn = "<$:E1";
inline constexpr const char* Version = "<V";              // identification reply
inline constexpr const char* Acknowledge = "<A";          // "ready?" poll
inline constexpr const char* SetupRead = "<SR";           // enter setup mode
inline constexpr const char* SetupFinish = "<SF";         // leave setup mode
inline constexpr const char* SendParameters = "<$:PS";    // device sends its parameter block
inline constexpr const char* ReceiveParameters = "<$:PR"; // followed by the parameter block
inline constexpr const char* SendParsingPrefix = "<$:RS";    // + group digit 0..2
inline constexpr const char* ReceiveParsingPrefix = "<$:RR"; // + group digit, then the block
inline constexpr const char* DetectedSettings = "<$:C";   // detected input-port settings
inline constexpr const char* ApplyBaud = "<$:B";          // take the new input baud rate
inline constexpr const char* Store = "<$:S";              // store the received blocks
inline constexpr const char* Write = "<W";                // write to non-volatile memory
inline constexpr const char* FactoryReset = "<Z";
inline constexpr const char* Product = "<#P";
inline constexpr const char* Model = "<#M";
inline constexpr const char* FirmwareVersion = "<#V";
inline constexpr const char* FirmwareDate = "<#D";
inline constexpr const char* SerialNumber = "<#S";

// The parsing-block commands of group 0..2.
inline std::string SendParsing(int group) { return SendParsingPrefix + std::string(1, static_cast<char>('0' + group)); }
inline std::string ReceiveParsing(int group) { return ReceiveParsingPrefix + std::string(1, static_cast<char>('0' + group)); }

} // namespace velmora::keyloom::cmd
