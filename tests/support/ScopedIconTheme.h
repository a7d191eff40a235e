// An icon theme of the test's own in a temporary folder, holding green
// pictures under the given standard names, made the application's theme
// for the object's lifetime: tests of "the desktop's picture, else ours".
#pragma once

#include "tests/support/TestSupport.h"

#include <QString>
#include <QStringList>

namespace velmora::testing {

class ScopedIconTheme {
public:
    explicit ScopedIconTheme(const QStringList& names);
    ~ScopedIconTheme();
    ScopedIconTheme(const ScopedIconTheme&) = delete;
    ScopedIconTheme& operator=(const ScopedIconTheme&) = delete;

private:
    TempDir dir_;
    QStringList paths_;
    QString theme_;
};

} // namespace velmora::testing
