// The bytes of XMODEM and YMODEM: control codes, the two check sums, a data
// block on the wire and YMODEM's block 0 (file name, NUL, size).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::lorvex::transfer {

namespace code {
inline constexpr uint8_t SOH = 0x01;  // 128-byte block follows
inline constexpr uint8_t STX = 0x02;  // 1024-byte block follows
inline constexpr uint8_t EOT = 0x04;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t NAK = 0x15;
inline constexpr uint8_t CAN = 0x18;
inline constexpr uint8_t SUB = 0x1A;  // pads the last block
inline constexpr uint8_t CRC = 'C';   // "send with CRC" instead of NAK
}

inline constexpr int SmallBlock = 128;
inline constexpr int LargeBlock = 1024;

// CRC-16 with polynomial 0x1021 and initial value 0 (the XMODEM variant).
uint16_t Crc16(const uint8_t* data, size_t length);
// The low byte of the sum of the bytes.
uint8_t Checksum(const uint8_t* data, size_t length);

// One block as it goes on the line: SOH or STX by the size of `data` (128 or
// 1024 bytes), number, its complement, data, then the CRC (high byte first)
// or the checksum.
std::vector<uint8_t> BuildBlock(uint8_t number, const std::vector<uint8_t>& data, bool crc);

// Checks the trailer of a received block's data: `check` holds the two CRC
// bytes or the one checksum byte.
bool CheckBlock(const uint8_t* data, size_t length, const uint8_t* check, bool crc);

// YMODEM block 0 data for a file: name, NUL, size in decimal, a blank and the
// modification time in octal, padded with NULs to 128 bytes (1024 when the
// text needs more). An empty name gives the all-zero block that ends a batch.
std::vector<uint8_t> BuildHeader(const std::string& name, int64_t size, int64_t mtime);

struct FileHeader {
    std::string name;       // as sent (not yet made safe)
    std::optional<int64_t> size;
};
// What block 0 holds; nullopt for the empty block that ends the batch.
std::optional<FileHeader> ParseHeader(const std::vector<uint8_t>& data);

// A received name made safe to store in the chosen folder: directories
// stripped (a sender's path never leads elsewhere), control characters and
// a leading dot replaced; empty or "." / ".." names become "received.bin".
std::string SafeFileName(const std::string& sent);

} // namespace velmora::lorvex::transfer
