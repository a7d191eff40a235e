// The terminal's configuration record: 32258 bytes, written to .lvx files
// byte for byte. Integers are little-endian, texts UTF-16LE in fixed fields,
// NUL-terminated (whatever follows the NUL in a field is ignored). Fields are
// read and written explicitly at their offsets, never through a struct cast.
//
// Sets are indexed 0 to 14 and buttons 0 to 11 (button 0 is the one the
// screen labels 1). Out-of-range indices read as 0 / empty and are not
// written.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace velmora::lorvex {

class CConfigRecord {
public:
    static constexpr int Size = 32258;
    static constexpr int Version = 3;
    static constexpr int SetCount = 15;
    static constexpr int ButtonCount = 12;

    // Field offsets and sizes (bytes), and text capacities (UTF-16 units,
    // the terminating NUL included).
    static constexpr int OffRecordSize = 0;
    static constexpr int OffVersion = 4;
    static constexpr int OffBanner = 8;
    static constexpr int BannerBytes = 100;
    static constexpr int OffPort = 108;
    static constexpr int OffBaud = 109;
    static constexpr int OffParity = 113;
    static constexpr int OffDataBits = 114;
    static constexpr int OffStopBits = 115;
    static constexpr int OffWrap = 116;
    static constexpr int OffSendLf = 117;
    static constexpr int OffScreenFont = 118;
    static constexpr int OffPrinterFont = 120;
    static constexpr int OffCurrentSet = 122;
    static constexpr int OffUserSetFlags = 123;
    static constexpr int OffButtonFree = 138;
    static constexpr int OffSetNames = 318;
    static constexpr int SetNameUnits = 26;
    static constexpr int OffLabels = 1098;
    static constexpr int LabelUnits = 20;
    static constexpr int OffCommands = 8298;
    static constexpr int CommandUnits = 61;
    static constexpr int OffReserved = 30258;
    static constexpr int ReservedBytes = 2000;

    static constexpr int SetNameOffset(int set) { return OffSetNames + 2 * SetNameUnits * set; }
    static constexpr int LabelOffset(int set, int button) { return OffLabels + 480 * set + 2 * LabelUnits * button; }
    static constexpr int CommandOffset(int set, int button) { return OffCommands + 1464 * set + 2 * CommandUnits * button; }
    static constexpr int ButtonFreeOffset(int set, int button) { return OffButtonFree + ButtonCount * set + button; }

    using Bytes = std::array<uint8_t, Size>;

    CConfigRecord() { raw_.fill(0); }
    virtual ~CConfigRecord() = default;

    // The whole record, for files, copies and byte-wise comparison.
    Bytes& Raw() { return raw_; }
    const Bytes& Raw() const { return raw_; }
    QByteArray ToByteArray() const;
    bool operator==(const CConfigRecord& other) const { return raw_ == other.raw_; }
    bool operator!=(const CConfigRecord& other) const { return raw_ != other.raw_; }

    int32_t RecordSize() const { return GetInt32(OffRecordSize); }
    void SetRecordSize(int32_t value) { PutInt32(OffRecordSize, value); }
    int32_t FormatVersion() const { return GetInt32(OffVersion); }
    void SetFormatVersion(int32_t value) { PutInt32(OffVersion, value); }
    // ASCII banner, at most 99 characters; never examined when reading.
    QByteArray Banner() const;
    void SetBanner(const QByteArray& text);

    uint8_t PortNumber() const { return raw_[OffPort]; }  // n of COMn, 1 to 200
    void SetPortNumber(uint8_t value) { raw_[OffPort] = value; }
    int32_t BaudRate() const { return GetInt32(OffBaud); }
    void SetBaudRate(int32_t value) { PutInt32(OffBaud, value); }
    char Parity() const { return static_cast<char>(raw_[OffParity]); }  // E, O, N, M or S
    void SetParity(char value) { raw_[OffParity] = static_cast<uint8_t>(value); }
    uint8_t DataBits() const { return raw_[OffDataBits]; }
    void SetDataBits(uint8_t value) { raw_[OffDataBits] = value; }
    uint8_t StopBits() const { return raw_[OffStopBits]; }  // 1, 2 or 15 (one and a half)
    void SetStopBits(uint8_t value) { raw_[OffStopBits] = value; }
    uint8_t Wrap() const { return raw_[OffWrap]; }  // "Wrap Text"
    void SetWrap(uint8_t value) { raw_[OffWrap] = value; }
    uint8_t SendLf() const { return raw_[OffSendLf]; }  // "Send LF"
    void SetSendLf(uint8_t value) { raw_[OffSendLf] = value; }
    // 7 to 12 = points; 13 = 25, 14 = 40, 15 = 60 points.
    uint16_t ScreenFontCode() const { return GetUInt16(OffScreenFont); }
    void SetScreenFontCode(uint16_t value) { PutUInt16(OffScreenFont, value); }
    uint16_t PrinterFontSize() const { return GetUInt16(OffPrinterFont); }  // 7 to 12 points
    void SetPrinterFontSize(uint16_t value) { PutUInt16(OffPrinterFont, value); }
    uint8_t CurrentSet() const { return raw_[OffCurrentSet]; }  // 0 to 14
    void SetCurrentSet(uint8_t value) { raw_[OffCurrentSet] = value; }

    // 1: the set belongs to the user; 0: preset or reserved.
    uint8_t UserSetFlag(int set) const;
    void SetUserSetFlag(int set, uint8_t value);
    // 1: the user may define the button; 0: preset button.
    uint8_t ButtonFree(int set, int button) const;
    void SetButtonFree(int set, int button, uint8_t value);

    // Texts: reading stops at the NUL (at most capacity-1 units); writing
    // keeps at most capacity-1 units, adds the NUL and leaves the rest of
    // the field as it was.
    QString CommandSetName(int set) const;
    void SetCommandSetName(int set, const QString& text);
    QString ButtonLabel(int set, int button) const;
    void SetButtonLabel(int set, int button, const QString& text);
    // Stored as typed, \x escapes not yet converted.
    QString ButtonCommand(int set, int button) const;
    void SetButtonCommand(int set, int button, const QString& text);

    // Fills a field (name, label and command) with zeros: an empty text with
    // no old tail.
    void ClearCommandSetName(int set);
    void ClearButtonLabel(int set, int button);
    void ClearButtonCommand(int set, int button);

    static bool ValidSet(int set) { return set >= 0 && set < SetCount; }
    static bool ValidButton(int set, int button) { return ValidSet(set) && button >= 0 && button < ButtonCount; }

private:
    int32_t GetInt32(int offset) const;
    void PutInt32(int offset, int32_t value);
    uint16_t GetUInt16(int offset) const;
    void PutUInt16(int offset, uint16_t value);
    QString GetText(int offset, int units) const;
    void PutText(int offset, int units, const QString& text);
    void Zero(int offset, int bytes);

    Bytes raw_;
};

} // namespace velmora::lorvex
