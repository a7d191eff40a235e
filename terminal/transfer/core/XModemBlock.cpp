/*
 * Computes the two XMODEM check sums and builds and reads the bytes on the wire. BuildBlock frames
 * data with a header and a trailer, and CheckBlock tests a received trailer against the same sums.
 * BuildHeader and ParseHeader write and read YMODEM's block 0, and SafeFileName reduces a name
 * parsed from block 0 to one plain file name.
 */
#include "terminal/transfer/core/XModemBlock.h"

#include <cstdio>
#include <cstdlib>

namespace velmora::lorvex::transfer {

uint16_t Crc16(const uint8_t* data, size_t length)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        // Each byte enters the top 8 bits. Eight shifts then push out the high bit, and the
        // polynomial is xored in whenever that bit was set.
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

uint8_t Checksum(const uint8_t* data, size_t length)
{
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

std::vector<uint8_t> BuildBlock(uint8_t number, const std::vector<uint8_t>& data, bool crc)
{
    std::vector<uint8_t> block;
    block.reserve(data.size() + 5);
    // Only data of exactly 1024 bytes gets STX; any other size goes out as SOH.
    block.push_back(data.size() == LargeBlock ? code::STX : code::SOH);
    block.push_back(number);
    // The complement lets the receiver check the number itself; block 1 goes as 0x01 then 0xFE.
    block.push_back(static_cast<uint8_t>(~number));
    block.insert(block.end(), data.begin(), data.end());
    if (crc) {
        const uint16_t sum = Crc16(data.data(), data.size());
        block.push_back(static_cast<uint8_t>(sum >> 8));
        block.push_back(static_cast<uint8_t>(sum & 0xFF));
    } else {
        block.push_back(Checksum(data.data(), data.size()));
    }
    return block;
}

bool CheckBlock(const uint8_t* data, size_t length, const uint8_t* check, bool crc)
{
    if (!crc)
        return Checksum(data, length) == check[0];
    const uint16_t sum = Crc16(data, length);
    // The high byte comes first, matching the order BuildBlock writes.
    return check[0] == (sum >> 8) && check[1] == (sum & 0xFF);
}

std::vector<uint8_t> BuildHeader(const std::string& name, int64_t size, int64_t mtime)
{
    std::vector<uint8_t> data;
    if (!name.empty()) {
        data.assign(name.begin(), name.end());
        data.push_back(0);
        char fields[64];
        // Size in decimal, time in octal, and a negative time is written as 0. Example: size 1000
        // and time 8 give "1000 10".
        const int n = std::snprintf(fields, sizeof fields, "%lld %llo", static_cast<long long>(size),
                                    static_cast<unsigned long long>(mtime < 0 ? 0 : mtime));
        data.insert(data.end(), fields, fields + n);
    }
    // Under 128 bytes pads to 128; 128 or more pads to 1024. Example: "a.txt", NUL and "1000 10"
    // make 13 bytes, which gives a 128-byte block.
    data.resize(data.size() < SmallBlock ? SmallBlock : LargeBlock, 0);
    return data;
}

std::optional<FileHeader> ParseHeader(const std::vector<uint8_t>& data)
{
    // An empty block, or one starting with NUL, is the batch end.
    if (data.empty() || data[0] == 0)
        return std::nullopt;
    FileHeader header;
    size_t i = 0;
    while (i < data.size() && data[i] != 0)
        header.name.push_back(static_cast<char>(data[i++]));
    // If the name ran to the end of the data, i passes the size and the digit loop below reads
    // nothing.
    ++i;  // the NUL
    std::string digits;
    // At most 18 digits are taken, so the value stays within strtoll's 64-bit range. Reading stops
    // at the blank, so the time field is not parsed.
    while (i < data.size() && data[i] >= '0' && data[i] <= '9' && digits.size() < 18)
        digits.push_back(static_cast<char>(data[i++]));
    if (!digits.empty())
        header.size = std::strtoll(digits.c_str(), nullptr, 10);
    return header;
}

std::string SafeFileName(const std::string& sent)
{
    std::string name = sent;
    // Both separators: a name from another system may use either.
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    for (char& c : name) {
        // Control characters, DEL and ':' become '_'.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':')
            c = '_';
    }
    if (name.empty() || name == "." || name == "..")
        return "received.bin";
    // Example: ".profile" is stored as "_profile".
    if (name[0] == '.')
        name[0] = '_';
    return name;
}

} // namespace velmora::lorvex::transfer
