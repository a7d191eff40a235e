// The subcommands of keyloom-at. Each runs to its end and returns the exit
// status after the report is written.
#pragma once

#include "tools/keyloom_at/CommandLine.h"
#include "tools/keyloom_at/Report.h"

#include "wedge_setup/core/SettingsText.h"

#include <QJsonArray>

namespace velmora::keyloom::cli {

int RunPorts(const Invocation& invocation, Report& report);
int RunFind(const Invocation& invocation, Report& report);
int RunRead(const Invocation& invocation, Report& report);
int RunWrite(const Invocation& invocation, Report& report);
int RunReset(const Invocation& invocation, Report& report);
int RunShow(const Invocation& invocation, Report& report);
int RunDiff(const Invocation& invocation, Report& report);

// Differences as JSON objects (page, key, label, a, b) and as text lines
// ("Page: Label: a -> b"), shared by diff, write and reset.
QJsonArray DifferencesJson(const std::vector<SettingDifference>& differences);
QString DifferenceLine(const SettingDifference& difference);

} // namespace velmora::keyloom::cli
