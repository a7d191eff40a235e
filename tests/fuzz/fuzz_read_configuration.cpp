// Feeds arbitrary files to the configuration reader and checks that whatever
// it accepts keeps the presets and a current set inside the fifteen sets.
#include "terminal/core/CLorvexDoc.h"
#include "terminal/core/Title.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora::lorvex;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    StartupOptions options;
    options.CustomerSetCode = data[0] & 7;
    CLorvexDoc doc(options);

    QByteArray file;
    if (data[0] & 0x80) {
        // Whole file from the input.
        file = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    } else {
        // A valid record with a patch at an offset from the input, so that
        // short inputs reach the validated path too.
        file = doc.DefaultsCopy.ToByteArray();
        if (size >= 3) {
            const size_t offset = (data[1] | data[2] << 8) % CConfigRecord::Size;
            for (size_t i = 3; i < size && offset + i - 3 < static_cast<size_t>(file.size()); ++i)
                file[static_cast<qsizetype>(offset + i - 3)] = static_cast<char>(data[i]);
        }
        if (data[0] & 0x40)
            file.chop(data[0] & 0x3F);
    }

    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    const bool valid = doc.ReadConfiguration(buffer);
    const CConfigRecord& r = doc.Record;

    Check(r.RecordSize() == CConfigRecord::Size && r.FormatVersion() == CConfigRecord::Version);
    Check(r.CurrentSet() < CConfigRecord::SetCount);
    if (!valid)
        Check(r == doc.DefaultsCopy);
    for (int set = 0; set < CConfigRecord::SetCount; ++set) {
        if (doc.DefaultsCopy.UserSetFlag(set) == 1)
            continue;
        for (int button = 0; button < CConfigRecord::ButtonCount; ++button) {
            if (doc.DefaultsCopy.ButtonFree(set, button) == 1 || r.CommandSetName(set).isEmpty())
                continue;
            Check(r.ButtonLabel(set, button) == doc.DefaultsCopy.ButtonLabel(set, button));
            Check(r.ButtonCommand(set, button) == doc.DefaultsCopy.ButtonCommand(set, button));
        }
        for (int button = 0; button < CConfigRecord::ButtonCount; ++button) {
            Check(r.ButtonLabel(set, button).size() < CConfigRecord::LabelUnits);
            Check(r.ButtonCommand(set, button).size() < CConfigRecord::CommandUnits);
        }
    }
    const QString title = BuildTitle(r, true, QStringLiteral("/tmp/x.lvx"));
    Check(title.startsWith(QLatin1String(TitlePrefix)));
    return 0;
}
