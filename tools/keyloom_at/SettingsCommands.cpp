// show and diff: setups by their settings' names, from files or devices.
#include "tools/keyloom_at/Commands.h"

#include "tools/keyloom_at/DeviceAccess.h"
#include "tools/keyloom_at/ExitCodes.h"

#include "wedge_setup/core/SetupFile.h"

#include <QJsonObject>

#include <memory>

namespace velmora::keyloom::cli {

namespace {

// Reads one setup; the device link is made when the first device is named,
// so both devices of a diff share one hand-over of the terminals' port.
bool Load(const Source& source, std::unique_ptr<DeviceAccess>& device, SetupBlocks& blocks, Failure& failure)
{
    // Port 0 marks a file source. A file that cannot be read fails with ExitFileUnreadable and the
    // reader's message.
    if (source.port == 0) {
        CKeyloom_AT_SetupDocData doc;
        QString error;
        if (!ReadSetupFile(source.file, doc, error)) {
            failure = {ExitFileUnreadable, {error}};
            return false;
        }
        blocks = doc.Current;
        return true;
    }
    // Made on the first device source only. A diff of two files never opens the link, and a diff
    // of two devices reuses this one, so the terminals get their port back once, when it is
    // destroyed.
    if (!device)
        device = std::make_unique<DeviceAccess>();
    // The device is searched again for each device source. The first of Find and Read to fail
    // supplies the failure.
    if (!device->Find(source.port) || !device->Read(blocks)) {
        failure = device->LastFailure();
        return false;
    }
    return true;
}

} // namespace

// One object per difference, in the given order: "a" is the value in the first setup, "b" the
// value in the second.
QJsonArray DifferencesJson(const std::vector<SettingDifference>& differences)
{
    QJsonArray list;
    for (const auto& d : differences) {
        list.append(QJsonObject{{QStringLiteral("page"), d.page},
                                {QStringLiteral("key"), d.key},
                                {QStringLiteral("label"), d.label},
                                {QStringLiteral("a"), d.a},
                                {QStringLiteral("b"), d.b}});
    }
    return list;
}

// Page, label, then the first setup's value and the second's, e.g. "P: L: x -> y".
QString DifferenceLine(const SettingDifference& d)
{
    return QStringLiteral("%1: %2: %3 -> %4").arg(d.page, d.label, d.a, d.b);
}

int RunShow(const Invocation& invocation, Report& report)
{
    std::unique_ptr<DeviceAccess> device;
    SetupBlocks blocks;
    Failure failure;
    // The command line leaves exactly one source for show, so front() has an element.
    const Source& source = invocation.sources.front();
    if (!Load(source, device, blocks, failure)) {
        report.Error(failure);
        return report.Finish(failure.code);
    }
    QJsonArray list;
    QString page;
    // A page heading is printed whenever the page changes, with a blank line before every heading
    // but the first. A page that came back after another would get a second heading.
    for (const SettingText& s : DescribeSettings(blocks)) {
        if (s.page != page) {
            if (!page.isEmpty())
                report.Line(QString());
            page = s.page;
            report.Line(page);
        }
        report.Line(QStringLiteral("  %1: %2").arg(s.label, s.value));
        list.append(QJsonObject{{QStringLiteral("page"), s.page},
                                {QStringLiteral("key"), s.key},
                                {QStringLiteral("label"), s.label},
                                {QStringLiteral("value"), s.value}});
    }
    // A file's path, or "COMn" for a device.
    report.Data().insert(QStringLiteral("source"), source.Name());
    report.Data().insert(QStringLiteral("settings"), list);
    return report.Finish(ExitOk);
}

int RunDiff(const Invocation& invocation, Report& report)
{
    std::unique_ptr<DeviceAccess> device;
    SetupBlocks a;
    SetupBlocks b;
    Failure failure;
    // The second source is not loaded when the first fails, so failure holds the first failure
    // only.
    if (!Load(invocation.sources[0], device, a, failure) || !Load(invocation.sources[1], device, b, failure)) {
        report.Error(failure);
        return report.Finish(failure.code);
    }
    const auto differences = CompareSettings(a, b);
    for (const auto& d : differences)
        report.Line(DifferenceLine(d));
    report.Data().insert(QStringLiteral("a"), invocation.sources[0].Name());
    report.Data().insert(QStringLiteral("b"), invocation.sources[1].Name());
    report.Data().insert(QStringLiteral("differences"), DifferencesJson(differences));
    // Exit status 1 when any setting differs and 0 when none does, as diff(1) reports.
    return report.Finish(differences.empty() ? ExitOk : ExitDifferent);
}

} // namespace velmora::keyloom::cli
