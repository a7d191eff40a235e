/*
 * Builds two versions, 0 and 1, of a terminal configuration record and of setup blocks, and the
 * file bytes holding each. The crash test compares a file after each kill with these bytes. The
 * versions differ in port, baud rate and the fill character of all later command sets, and in
 * every setup byte.
 */
#include "tests/reliability/SaveVersions.h"

#include "terminal/core/CLorvexDoc.h"
#include "wedge_setup/core/SetupFile.h"

namespace velmora::reliability {

using velmora::lorvex::CConfigRecord;
using velmora::lorvex::CLorvexDoc;
using velmora::lorvex::StartupOptions;
using velmora::keyloom::SetupBlocks;

CConfigRecord ConfigVersion(int which)
{
    StartupOptions options;
    CLorvexDoc doc(options);
    doc.LoadDefaultConfiguration();
    CConfigRecord record = doc.Record;
    // Version 0 uses port 3 at 9600, and version 1 uses port 150 at 115200.
    record.SetPortNumber(which == 0 ? 3 : 150);
    record.SetBaudRate(which == 0 ? 9600 : 115200);
    // Every user button's label and command, which reach from the first
    // quarter of the record to its end.
    const QChar fill = which == 0 ? u'a' : u'b';
    // From set 10 on, every name, label and command is filled to one unit less than its size
    // constant.
    for (int set = 10; set < CConfigRecord::SetCount; ++set) {
        record.SetCommandSetName(set, QString(CConfigRecord::SetNameUnits - 1, fill));
        for (int button = 0; button < CConfigRecord::ButtonCount; ++button) {
            record.SetButtonLabel(set, button, QString(CConfigRecord::LabelUnits - 1, fill));
            record.SetButtonCommand(set, button, QString(CConfigRecord::CommandUnits - 1, fill));
        }
    }
    return record;
}

SetupBlocks SetupVersion(int which)
{
    SetupBlocks blocks;
    // The Parameters bytes are base+i and the parsing bytes are base^i. Version 0 and version 1
    // then differ at every index, by 0xB2 mod 256 and by 0xD2 respectively. For example, at i=1
    // the Parameters bytes are 0x12 and 0xC4.
    const uint8_t base = which == 0 ? 0x11 : 0xC3;
    for (size_t i = 0; i < blocks.Parameters.bytes.size(); ++i)
        blocks.Parameters.bytes[i] = static_cast<uint8_t>(base + i);
    for (auto& parsing : blocks.Parsing)
        for (size_t i = 0; i < parsing.bytes.size(); ++i)
            parsing.bytes[i] = static_cast<uint8_t>(base ^ i);
    return blocks;
}

QByteArray ConfigFileBytes(int which)
{
    return ConfigVersion(which).ToByteArray();
}

QByteArray SetupFileBytes(int which)
{
    return velmora::keyloom::EncodeSetupFile(SetupVersion(which));
}

} // namespace velmora::reliability
