// What the device-link tests share: a window stand-in that records what the
// link shows, and the setup utility's profile.
#pragma once

#include "wedge_setup/core/DeviceLinkUi.h"

#include <QSettings>
#include <QString>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

// Readable texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmora::keyloom::testing {

class RecordingUi : public DeviceLinkUi {
public:
    void ShowMessage(const QString& text) override { messages.push_back(text); }
    void BeginWaitCursor() override { maxDepth = std::max(maxDepth, ++depth); }
    void EndWaitCursor() override { --depth; }
    void FindStarting() override { events.push_back("find"); }
    void DeviceBlocksRead() override { events.push_back("read"); }
    void ShowBlocks() override { events.push_back("show"); }
    void ShowInputSettings() override { events.push_back("input"); }
    void UpdateModifiedIndication() override { events.push_back("modified"); }

    std::vector<QString> messages;
    std::vector<std::string> events;
    int depth = 0;
    int maxDepth = 0;
};

inline QSettings Profile()
{
    return QSettings(QStringLiteral("Velmora Systems"), QStringLiteral("Keyloom AT Setup"));
}

} // namespace velmora::keyloom::testing
