// The Debian package: `cpack -G DEB` builds it from the build's install
// rules, with its library dependencies computed by dpkg-shlibdeps, and it
// holds the installed tree under /usr. Skipped where the Debian tools are
// missing; installing and removing it is done by hand (see the README).
#include "tests/install/InstallTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora::installtest;

namespace {

// Reads one control field of the package with `dpkg-deb --field`, trimmed of its trailing newline.
// The exit code is not checked here, so a missing field shows up only as a failed comparison in
// the caller.
QString Field(const QString& deb, const QString& name)
{
    return RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, name}).out.trimmed();
}

} // namespace

TEST(DebianPackage, CpackBuildsAPackageWithItsDependenciesAndTheInstalledTree)
{
    // All three tools are needed: dpkg-deb reads the package, dpkg-shlibdeps is what computes the
    // Depends field, and dpkg-architecture names the expected architecture. Any one missing skips
    // the test instead of failing it.
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg-architecture"}) {
        if (!HaveProgram(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " is not installed (Debian package dpkg-dev)";
    }
    // The contents are checked against what the DESTDIR installation holds, so the test stops here
    // if that tree is absent.
    ASSERT_TRUE(TreeIsInstalled());
    velmora::testing::TempDir out;
    const QString outDir = QString::fromStdString(out.Path());
    // cpack reads the build's CPackConfig.cmake and writes into a fresh temporary folder, so any
    // .deb found there comes from this run. The limit is 240000 ms, that is four minutes.
    const RunResult cpack = RunTool(QStringLiteral(VELMORA_CPACK_COMMAND),
                                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                 QStringLiteral(VELMORA_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), outDir},
                                QProcessEnvironment::systemEnvironment(), 240000);
    ASSERT_EQ(cpack.exitCode, 0) << cpack.out << cpack.err;
    const QStringList debs = QDir(outDir).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Exactly one package is expected; if not, cpack's output is printed to show what it made.
    ASSERT_EQ(debs.size(), 1) << cpack.out;
    const QString deb = outDir + u'/' + debs.first();
    // The architecture is taken in Debian's spelling (amd64, for example) from dpkg-architecture,
    // so the file name and the Architecture field are compared against the host's own name.
    const QString arch = RunTool(QStringLiteral("dpkg-architecture"), {QStringLiteral("-qDEB_HOST_ARCH")}).out.trimmed();
    // Debian's name_version_architecture.deb form: on amd64 this is
    // velmora-serial_<version>_amd64.deb.
    EXPECT_EQ(debs.first(), QStringLiteral("velmora-serial_%1_%2.deb").arg(QStringLiteral(VELMORA_VERSION), arch));

    EXPECT_EQ(Field(deb, QStringLiteral("Package")), QStringLiteral("velmora-serial"));
    EXPECT_EQ(Field(deb, QStringLiteral("Version")), QStringLiteral(VELMORA_VERSION));
    EXPECT_EQ(Field(deb, QStringLiteral("Architecture")), arch);
    EXPECT_FALSE(Field(deb, QStringLiteral("Maintainer")).isEmpty());
    const QString description = Field(deb, QStringLiteral("Description"));
    // In a control file, each line after the summary starts with a space, so "\n " after the
    // summary line proves a long description follows it.
    EXPECT_TRUE(description.startsWith(QStringLiteral("serial test terminal and keyboard wedge setup utility\n "))) << description;
    EXPECT_FALSE(description.contains(u';')) << description;
    // The listed names must appear with versions where "(>=" is given. That only happens when the
    // Depends field is computed from the programs' libraries.
    const QString depends = Field(deb, QStringLiteral("Depends"));
    // Computed from the programs' libraries, with versions.
    for (const char* library : {"libc6 (>=", "libstdc++6 (>=", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                                "libqt6printsupport6", "libqt6dbus6"})
        EXPECT_TRUE(depends.contains(QString::fromLatin1(library))) << library << " not in: " << depends;

    // The listing has the form of `tar -tv`: permissions, owner/group, size, date, time, then the
    // path.
    const RunResult contents = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.err;
    QStringList paths;
    for (const QString& line : contents.out.split(u'\n', Qt::SkipEmptyParts)) {
        // Splitting on runs of whitespace makes the path section 5. With no end section given,
        // everything from there to the end of the line is kept, so a path holding blanks stays
        // whole.
        const QString path = line.section(QRegularExpression(QStringLiteral("\\s+")), 5);
        paths << path;
        // Every entry must be the root "./" or lie below ./usr/; nothing may land in /etc, /opt or
        // elsewhere.
        EXPECT_TRUE(path == QStringLiteral("./") || path.startsWith(QStringLiteral("./usr/"))) << path;
    }
    // What the DESTDIR installation holds, the package holds.
    for (const QString& file : {QStringLiteral("./usr/bin/Lorvex"), QStringLiteral("./usr/bin/Keyloom_AT_Setup"),
                                QStringLiteral("./usr/bin/keyloom_sim"), QStringLiteral("./usr/bin/gauge_sim"), QStringLiteral("./usr/bin/keyloom-at"),
                                QStringLiteral("./usr/bin/velmora-list-ports"),
                                QStringLiteral("./usr/share/applications/com.velmora_systems.Lorvex.desktop"),
                                QStringLiteral("./usr/share/mime/packages/velmora-serial.xml"),
                                QStringLiteral("./usr/share/metainfo/com.velmora_systems.KeyloomATSetup.metainfo.xml"),
                                QStringLiteral("./usr/share/icons/hicolor/scalable/apps/com.velmora_systems.Lorvex.svg"),
                                QStringLiteral("./usr/share/velmora-serial/Lorvex_Users_Guide.pdf"),
                                QStringLiteral("./usr/share/velmora-serial/Keyloom_AT_Users_Guide.pdf"),
                                QStringLiteral("./usr/share/man/man1/Lorvex.1.gz"),
                                QStringLiteral("./usr/share/doc/velmora-serial/copyright")})
        EXPECT_TRUE(paths.contains(file)) << file.toStdString();
    // Programs are owned by root and executable by everyone.
    EXPECT_TRUE(contents.out.contains(QRegularExpression(QStringLiteral("^-rwxr-xr-x root/root .* \\./usr/bin/Lorvex$"),
                                                         QRegularExpression::MultilineOption)))
        << contents.out;
}
