// A setup's settings by name: each labelled as the setup utility's pages
// word it, with its value in the pages' notation (brace notation for
// characters, list entries for choices). The command-line tool shows and
// compares setups through it, so a technician reads what the window would
// show. Every byte of the four blocks belongs to exactly one setting, the
// preset and reserved bytes too, so two setups that differ anywhere differ
// in some setting.
#pragma once

#include "wedge_setup/core/DeviceBlocks.h"

#include <QString>

#include <vector>

namespace velmora::keyloom {

// The page of the bytes no page edits.
inline constexpr const char* UnshownPage = "Not on the pages";

struct SettingText {
    QString page;   // the tab's caption ("Home", "Parse #2"), or UnshownPage
    QString key;    // stable name for scripts: the block field ("GapTimeMs", "Parsing2.EopChar")
    QString label;  // the page's words
    QString value;  // the page's notation
    int block = 0;  // 0 the parameter block, 1 to 3 the parsing block of that group
    int offset = 0; // the bytes behind the setting
    int width = 1;
};

// Every setting of a setup, in page order.
std::vector<SettingText> DescribeSettings(const SetupBlocks& blocks);

struct SettingDifference {
    QString page;
    QString key;
    QString label;
    QString a;
    QString b;
};

// The settings whose bytes or shown values differ, in page order. Where two
// different stored values would show alike, both values name their bytes.
std::vector<SettingDifference> CompareSettings(const SetupBlocks& a, const SetupBlocks& b);

// "parameter block" or "parsing block of group 2 (Parse #2)".
QString BlockName(int block);

} // namespace velmora::keyloom
