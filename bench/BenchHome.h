// A fresh home, configuration and runtime folder for a benchmark that runs
// the shown terminal, set before the application starts; the profile goes
// there too (call UseForProfile once the application exists).
#pragma once

#include "tests/support/TestSupport.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <sys/stat.h>

namespace velmora::bench {

struct BenchHome {
    BenchHome()
    {
        QStandardPaths::setTestModeEnabled(true);
        ::chmod(home.Path().c_str(), 0700);
    }
    void UseForProfile() const
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home.File(".config")));
    }
    testing::TempDir home;
    testing::ScopedEnv homeEnv{"HOME", home.Path()};
    testing::ScopedEnv configEnv{"XDG_CONFIG_HOME", home.File(".config")};
    testing::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", home.Path()};
};

} // namespace velmora::bench
