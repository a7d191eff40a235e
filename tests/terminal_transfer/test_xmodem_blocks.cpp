// The bytes of the XMODEM family: check sums, blocks on the wire, YMODEM's
// block 0 and the names a receiver stores.
#include "terminal/transfer/core/XModemBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace velmora::lorvex::transfer;

namespace {

// Bytes from `from` up to but not including `to`, each the low eight bits of its index; Range(0,
// 128) is 0x00 to 0x7F.
std::vector<uint8_t> Range(int from, int to)
{
    std::vector<uint8_t> v;
    for (int i = from; i < to; ++i)
        v.push_back(static_cast<uint8_t>(i));
    return v;
}

} // namespace

TEST(XModemBlock, CrcAndChecksumMatchTheReferenceValues)
{
    const std::string check = "123456789";
    // 0x31C3 is the standard check value of the XMODEM CRC-16 over "123456789".
    EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x31C3);
    const auto data = Range(0, 128);
    EXPECT_EQ(Crc16(data.data(), data.size()), 0xE80A);
    // The checksum is the byte sum modulo 256: 0 + 1 + ... + 127 = 8128 = 0x1FC0, whose low byte
    // is 0xC0.
    EXPECT_EQ(Checksum(data.data(), data.size()), 0xC0);
}

// A 128-byte block is SOH, the block number, its ones' complement (0xFE for 1), the data, then the
// CRC high byte first: 3 + 128 + 2 = 133 bytes.
TEST(XModemBlock, SmallBlockWithCrcOnTheWire)
{
    const auto data = Range(0, 128);
    const auto block = BuildBlock(1, data, true);
    ASSERT_EQ(block.size(), 133u);
    EXPECT_EQ(block[0], code::SOH);
    EXPECT_EQ(block[1], 0x01);
    EXPECT_EQ(block[2], 0xFE);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), block.begin() + 3));
    EXPECT_EQ(block[131], 0xE8);
    EXPECT_EQ(block[132], 0x0A);
    // CheckBlock gets the data, its length and the check bytes as separate arguments, so the
    // header is not part of the check.
    EXPECT_TRUE(CheckBlock(&block[3], 128, &block[131], true));
}

TEST(XModemBlock, SmallBlockWithChecksumOnTheWire)
{
    // Block number 0xFF has complement 0x00; a checksum is one byte, so the block is 132 bytes.
    const auto block = BuildBlock(0xFF, Range(0, 128), false);
    ASSERT_EQ(block.size(), 132u);
    EXPECT_EQ(block[1], 0xFF);
    EXPECT_EQ(block[2], 0x00);
    EXPECT_EQ(block[131], 0xC0);
}

// 1024 data bytes take STX instead of SOH: 3 + 1024 + 2 = 1029 bytes.
TEST(XModemBlock, LargeBlockOnTheWire)
{
    auto data = Range(128, 256);
    data.resize(1024, 0);
    const auto block = BuildBlock(2, data, true);
    ASSERT_EQ(block.size(), 1029u);
    EXPECT_EQ(block[0], code::STX);
    EXPECT_EQ(block[1027], 0x28);
    EXPECT_EQ(block[1028], 0xD7);
}

TEST(XModemBlock, OneFlippedBitFailsTheCheck)
{
    auto block = BuildBlock(1, Range(0, 128), true);
    // Index 50 lies in the data, which spans 3 to 130, so one flipped bit must fail both the CRC
    // and the sum.
    block[50] ^= 0x04;
    EXPECT_FALSE(CheckBlock(&block[3], 128, &block[131], true));
    auto sum = BuildBlock(1, Range(0, 128), false);
    sum[50] ^= 0x04;
    EXPECT_FALSE(CheckBlock(&sum[3], 128, &sum[131], false));
}

TEST(YModemHeader, NameNulSizeAndTimePaddedToOneBlock)
{
    // The modification time 8 is written in octal as "10", after the decimal size. "data.bin",
    // NUL, "1000 10" makes 16 bytes, then zeros fill the block to 128.
    const auto header = BuildHeader("data.bin", 1000, 8);
    ASSERT_EQ(header.size(), 128u);
    const std::string expected("data.bin\0" "1000 10", 16);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 16), expected);
    EXPECT_TRUE(std::all_of(header.begin() + 16, header.end(), [](uint8_t b) { return b == 0; }));
    const auto parsed = ParseHeader(header);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, "data.bin");
    EXPECT_EQ(parsed->size, 1000);
}

TEST(YModemHeader, LongNameTakesALargeBlock)
{
    const std::string name(200, 'n');
    // A 200-character name cannot fit in 128 bytes, so the header grows to 1024.
    const auto header = BuildHeader(name, 5, 0);
    EXPECT_EQ(header.size(), 1024u);
    EXPECT_EQ(ParseHeader(header)->name, name);
}

TEST(YModemHeader, EmptyBlockEndsTheBatch)
{
    // No name gives an all-zero block, which ParseHeader reports as no file: the end of the batch.
    const auto header = BuildHeader({}, 0, 0);
    EXPECT_EQ(header.size(), 128u);
    EXPECT_TRUE(std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_FALSE(ParseHeader(header));
}

TEST(YModemHeader, SizeIsOptionalAndOtherFieldsAreIgnored)
{
    std::vector<uint8_t> bare(128, 0);
    bare[0] = 'x';
    // A name with nothing after its NUL parses with no size.
    EXPECT_FALSE(ParseHeader(bare)->size);
    // After the size come more space-separated fields; only the size is taken from them.
    const std::string full("y.txt\0" "77 14567123456 100644 0 1 77", 34);
    std::vector<uint8_t> data(full.begin(), full.end());
    data.resize(128, 0);
    EXPECT_EQ(ParseHeader(data)->size, 77);
}

struct NameCase {
    const char* sent;
    const char* stored;
};

class SafeName : public ::testing::TestWithParam<NameCase> {};

// Only the part after the last slash or backslash is kept. An empty result, "..", or a trailing
// slash falls back to received.bin. A leading dot and each control character become an underscore.
TEST_P(SafeName, StaysInsideTheChosenFolder)
{
    EXPECT_EQ(SafeFileName(GetParam().sent), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Names, SafeName,
                         ::testing::Values(NameCase{"report.csv", "report.csv"}, NameCase{"../../etc/passwd", "passwd"},
                                           NameCase{"/etc/shadow", "shadow"}, NameCase{"C:\\logs\\run.txt", "run.txt"},
                                           NameCase{"dir/", "received.bin"}, NameCase{"..", "received.bin"},
                                           NameCase{"", "received.bin"}, NameCase{".profile", "_profile"},
                                           NameCase{"a\nb\x1b", "a_b_"}));
