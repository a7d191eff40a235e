// The installed tree, checked with the desktop's own tools: every file in
// its freedesktop/FHS place, the desktop entries and AppStream metadata
// valid, the MIME package accepted and answering for both file types, the
// manuals readable by man, the user's guides a page per help context, and
// the help pages' links all leading somewhere.
#include "tests/install/InstallTestSupport.h"

#include "terminal/core/CConfigRecord.h"
#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/core/SetupFile.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmora::installtest;

namespace {

// Each program must be an executable in bin and have a gzipped section-1 manual, so adding a name
// here adds it to both the file check and the man check.
const QStringList kPrograms = {QStringLiteral("Lorvex"), QStringLiteral("Keyloom_AT_Setup"), QStringLiteral("keyloom_sim"), QStringLiteral("gauge_sim"),
                               QStringLiteral("keyloom-at"), QStringLiteral("velmora-list-ports")};
// Each application ID is the base name of a desktop entry, a metainfo file and a full icon set,
// and all of their paths are built from it.
const QStringList kApps = {QStringLiteral("com.velmora_systems.Lorvex"), QStringLiteral("com.velmora_systems.KeyloomATSetup")};
// Each size is used twice: for the icon folder name (48 gives "48x48") and as the width and height
// the PNG header must state.
const QList<int> kIconSizes = {16, 24, 32, 48, 64, 128, 256};
// The two MIME types must match the desktop entries' MimeType values and the package's <mime-type>
// elements, and xdg-mime must print them exactly.
const QString kLorvexType = QStringLiteral("application/x-lorvex-configuration");
const QString kSetupType = QStringLiteral("application/x-keyloom-at-setup");

QString DesktopFile(const QString& app)
{
    return Installed(QStringLiteral("share/applications/%1.desktop").arg(app));
}

QString MetainfoFile(const QString& app)
{
    return Installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(app));
}

QString MimePackage()
{
    return Installed(QStringLiteral("share/mime/packages/velmora-serial.xml"));
}

// Sample content for the MIME tests. When a file name has no matching extension, xdg-mime can only
// name the type from these bytes.
QByteArray LorvexConfiguration()
{
    velmora::lorvex::CConfigRecord record;
    record.SetRecordSize(velmora::lorvex::CConfigRecord::Size);
    record.SetFormatVersion(velmora::lorvex::CConfigRecord::Version);
    record.SetPortNumber(1);
    record.SetBaudRate(9600);
    record.SetParity('N');
    record.SetDataBits(8);
    record.SetStopBits(1);
    return record.ToByteArray();
}

// The factory default setup blocks, encoded as a setup file. They play the same role for the
// Keyloom AT type.
QByteArray SetupFile()
{
    return velmora::keyloom::EncodeSetupFile(velmora::keyloom::SetupBlocks::FactoryDefaults());
}

// Returns true only when the file opened and every byte was written, so a short write counts as a
// failure.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every test using this fixture stops in SetUp with one fatal failure when there is no installed
// tree, instead of reporting each missing file.
class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TreeIsInstalled()); }
};

} // namespace

TEST_F(InstalledTree, HoldsEveryFileInItsPlace)
{
    QStringList files;
    for (const QString& program : kPrograms) {
        EXPECT_TRUE(QFileInfo(Installed(QStringLiteral("bin/") + program)).isExecutable()) << program;
        files << QStringLiteral("share/man/man1/%1.1.gz").arg(program);
    }
    for (const QString& app : kApps) {
        files << QStringLiteral("share/applications/%1.desktop").arg(app)
              << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(app)
              << QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(app);
        // The PNG sizes are added here; the scalable SVG is listed separately above.
        for (int size : kIconSizes)
            files << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(app);
    }
    files << QStringLiteral("share/mime/packages/velmora-serial.xml")
          << QStringLiteral("share/velmora-serial/Lorvex_Users_Guide.pdf")
          << QStringLiteral("share/velmora-serial/Keyloom_AT_Users_Guide.pdf")
          << QStringLiteral("share/doc/velmora-serial/copyright");
    // A file must exist and also be non-empty, so a zero-byte file left by a failed build step
    // does not pass.
    for (const QString& file : files) {
        const QFileInfo info(Installed(file));
        EXPECT_TRUE(info.isFile() && info.size() > 0) << file;
    }
    // The generic name of the port lister stays out of bin.
    EXPECT_FALSE(QFileInfo::exists(Installed(QStringLiteral("bin/list_ports"))));
}

TEST_F(InstalledTree, PutsNothingOutsideThePrefix)
{
    QStringList outside;
    // Walks every regular, system and hidden file below DestDir, including subfolders.
    for (QDirIterator it(DestDir(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        // The trailing slash matters. With a prefix of /usr, a file under <destdir>/usr2 or
        // <destdir>/etc does not start with "<destdir>/usr/" and is reported.
        if (!path.startsWith(DestDir() + QStringLiteral(VELMORA_TEST_PREFIX) + u'/'))
            outside << path;
    }
    // The failure message lists each stray path on its own line.
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
}

TEST_F(InstalledTree, IconsAreTheirNominalSize)
{
    for (const QString& app : kApps) {
        for (int size : kIconSizes) {
            QFile png(Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(app)));
            ASSERT_TRUE(png.open(QIODevice::ReadOnly)) << png.fileName();
            // 24 bytes hold the 8-byte signature, the IHDR chunk's length and type (4 bytes each),
            // then its width and height (4 bytes each).
            const QByteArray head = png.read(24);
            ASSERT_EQ(head.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8)) << png.fileName();
            // The IHDR chunk: width and height, big-endian.
            auto be32 = [&](int at) {
                // Builds each value most significant byte first. The uchar casts keep bytes of
                // 0x80 and above from sign-extending. For example, bytes 00 00 01 00 give 256.
                return (uchar(head[at]) << 24) | (uchar(head[at + 1]) << 16) | (uchar(head[at + 2]) << 8) | uchar(head[at + 3]);
            };
            // The width is at offset 16 and the height at offset 20.
            EXPECT_EQ(be32(16), size) << png.fileName();
            EXPECT_EQ(be32(20), size) << png.fileName();
        }
    }
}

TEST_F(InstalledTree, DesktopEntriesPassDesktopFileValidate)
{
    // A missing tool fails the test at this assertion rather than letting it pass unchecked.
    ASSERT_TRUE(ToolPresent(QStringLiteral("desktop-file-validate"), QStringLiteral("desktop-file-utils")));
    for (const QString& app : kApps) {
        const RunResult r = RunTool(QStringLiteral("desktop-file-validate"), {DesktopFile(app)});
        // An exit code of 0 still allows hints; the next check requires no output at all.
        EXPECT_EQ(r.exitCode, 0) << app << r.out << r.err;
        // Not even a hint.
        EXPECT_EQ(r.out + r.err, QString()) << app;
    }
}

// For each app: TryExec and the first Exec word name the program, which must be executable in bin.
// Icon must be the app ID, matching the icon files. MimeType must be exactly that app's type, and
// the MIME package must declare it.
TEST_F(InstalledTree, DesktopEntriesNameInstalledProgramsIconsAndOurFileTypes)
{
    struct Case {
        QString app;
        QString program;
        QString type;
    };
    const Case cases[] = {{kApps[0], QStringLiteral("Lorvex"), kLorvexType},
                          {kApps[1], QStringLiteral("Keyloom_AT_Setup"), kSetupType}};
    QFile mime(MimePackage());
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QString mimeXml = QString::fromUtf8(mime.readAll());
    for (const Case& c : cases) {
        const QMap<QString, QString> entry = ReadDesktopEntry(DesktopFile(c.app));
        EXPECT_EQ(entry.value(QStringLiteral("TryExec")), c.program);
        // Expands the Exec line with an empty file, as for a start from the menu; its first word
        // is the program.
        const QStringList exec = ExpandExec(entry.value(QStringLiteral("Exec")), QString());
        ASSERT_FALSE(exec.isEmpty()) << c.app;
        EXPECT_EQ(exec.first(), c.program);
        EXPECT_TRUE(QFileInfo(Installed(QStringLiteral("bin/") + exec.first())).isExecutable()) << c.app;
        EXPECT_EQ(entry.value(QStringLiteral("Icon")), c.app);
        // This is an exact comparison, so a second type or a missing trailing semicolon fails.
        EXPECT_EQ(entry.value(QStringLiteral("MimeType")), c.type + u';');
        // This is a plain text search for the element written with double quotes, exactly as built
        // here.
        EXPECT_TRUE(mimeXml.contains(QStringLiteral("<mime-type type=\"%1\">").arg(c.type))) << c.type;
    }
}

TEST_F(InstalledTree, AppStreamMetadataValidates)
{
    ASSERT_TRUE(ToolPresent(QStringLiteral("appstreamcli"), QStringLiteral("appstream")));
    for (const QString& app : kApps) {
        // --no-net keeps the validator from fetching URLs.
        const RunResult r = RunTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), MetainfoFile(app)});
        EXPECT_EQ(r.exitCode, 0) << app << r.out << r.err;
        // The multiline option lets ^ match at each line start. Any error (E:) or warning (W:)
        // line fails the test; lines with other prefixes are allowed.
        EXPECT_FALSE(r.out.contains(QRegularExpression(QStringLiteral("^[EW]:"), QRegularExpression::MultilineOption))) << r.out;
    }
    // The whole tree: each component's launchable names an installed desktop entry.
    const RunResult tree = RunTool(QStringLiteral("appstreamcli"),
                               {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), DestDir() + QStringLiteral(VELMORA_TEST_PREFIX)});
    // validate-tree runs over the prefix inside DestDir, and each app ID must appear in its
    // report.
    EXPECT_EQ(tree.exitCode, 0) << tree.out << tree.err;
    for (const QString& app : kApps)
        EXPECT_TRUE(tree.out.contains(app)) << tree.out;
}

// Copies the installed package into a private XDG data home, so update-mime-database builds its
// database there rather than in the user's or the system's.
class MimeDatabase : public InstalledTree {
protected:
    void SetUp() override
    {
        InstalledTree::SetUp();
        ASSERT_TRUE(ToolPresent(QStringLiteral("update-mime-database"), QStringLiteral("shared-mime-info")));
        // QFile::copy creates no folders, so mime/packages is made first.
        QDir().mkpath(Data(QStringLiteral("mime/packages")));
        ASSERT_TRUE(QFile::copy(MimePackage(), Data(QStringLiteral("mime/packages/velmora-serial.xml"))));
    }
    QString Data(const QString& relative) const { return QString::fromStdString(data_.Path()) + u'/' + relative; }
    // A launcher's environment that knows of no desktop, so xdg-mime asks
    // shared-mime-info itself.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data_.Path()));
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DE"})
            env.remove(QString::fromLatin1(name));
        return env;
    }

    // gtest builds a new fixture for each test, so each test gets its own empty data folder.
    velmora::testing::TempDir data_;
};

TEST_F(MimeDatabase, UpdateMimeDatabaseAcceptsThePackage)
{
    // Success also requires that nothing at all is written to stderr.
    const RunResult r = RunTool(QStringLiteral("update-mime-database"), {Data(QStringLiteral("mime"))}, Environment());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, QString());
    // globs2 is written by update-mime-database in "weight:type:pattern" lines, so "type:*.lvx"
    // appears once the package's glob is accepted.
    QFile globs(Data(QStringLiteral("mime/globs2")));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(globs.readAll());
    EXPECT_TRUE(text.contains(kLorvexType + QStringLiteral(":*.lvx"))) << text;
    EXPECT_TRUE(text.contains(kSetupType + QStringLiteral(":*.klom_at"))) << text;
}

TEST_F(MimeDatabase, XdgMimeNamesOurTypesByNameAnyLetterCaseAndByContent)
{
    ASSERT_TRUE(ToolPresent(QStringLiteral("xdg-mime"), QStringLiteral("xdg-utils")));
    // Without it xdg-mime asks file(1), which knows nothing of shared-mime-info.
    ASSERT_TRUE(ToolPresent(QStringLiteral("mimetype"), QStringLiteral("libfile-mimeinfo-perl")));
    // Each test has a fresh data folder, so this test builds the database itself before querying
    // it.
    ASSERT_EQ(RunTool(QStringLiteral("update-mime-database"), {Data(QStringLiteral("mime"))}, Environment()).exitCode, 0);

    struct Case {
        const char* name;
        QByteArray content;
        QString type;
    };
    // The upper- and mixed-case names require each type to be found whatever the letter case. The
    // last two names have no extension, so only content rules can name their type.
    const Case cases[] = {
        {"Bench.lvx", LorvexConfiguration(), kLorvexType},
        {"BENCH2.LVX", LorvexConfiguration(), kLorvexType},
        {"line4.KLom_AT", SetupFile(), kSetupType},
        {"LINE5.KLOM_AT", SetupFile(), kSetupType},
        {"scale.klom_at", SetupFile(), kSetupType},
        // Renamed files are still told by their first bytes.
        {"bench-config", LorvexConfiguration(), kLorvexType},
        {"line4-setup", SetupFile(), kSetupType},
    };
    velmora::testing::TempDir samples;
    for (const Case& c : cases) {
        const QString path = QString::fromStdString(samples.File(c.name));
        ASSERT_TRUE(WriteFile(path, c.content));
        // query filetype prints the type followed by a newline; the comparison below drops the
        // newline with trimmed().
        const RunResult r = RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), path}, Environment());
        EXPECT_EQ(r.exitCode, 0) << c.name << r.err;
        EXPECT_EQ(r.out.trimmed(), c.type) << c.name;
    }
    // A text file named like neither stays what it is.
    const QString notes = QString::fromStdString(samples.File("notes.txt"));
    // This content matches neither type, so text/plain shows that the content rules do not claim
    // ordinary text.
    ASSERT_TRUE(WriteFile(notes, "COM3 @ 9600-N-8-1\n"));
    EXPECT_EQ(RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), notes}, Environment()).out.trimmed(),
              QStringLiteral("text/plain"));
}

TEST_F(InstalledTree, EveryProgramHasAManualThatManReadsWithoutWarnings)
{
    ASSERT_TRUE(ToolPresent(QStringLiteral("man"), QStringLiteral("man-db")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed width and locale keep man's output the same on every machine.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // MANPATH limits the search to the installed tree, so "man -w" below cannot return a system
    // page of the same name.
    env.insert(QStringLiteral("MANPATH"), Installed(QStringLiteral("share/man")));
    for (const QString& program : kPrograms) {
        const QString page = Installed(QStringLiteral("share/man/man1/%1.1.gz").arg(program));
        // --warnings makes groff report formatting problems on stderr, and -l formats the given
        // file instead of searching for it.
        const RunResult r = RunTool(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), page}, env);
        EXPECT_EQ(r.exitCode, 0) << program << r.err;
        EXPECT_EQ(r.err, QString()) << program;
        EXPECT_TRUE(r.out.contains(QStringLiteral("NAME"))) << program;
        // simplified() folds the line breaks and indentation after NAME, so "Lorvex - ..." is
        // found even when it is wrapped.
        EXPECT_TRUE(r.out.simplified().contains(program + QStringLiteral(" - "))) << program << r.out.left(300);
        // "man <name>" finds it in the installed tree, in any letter case.
        const RunResult where = RunTool(QStringLiteral("man"), {QStringLiteral("-w"), program.toLower()}, env);
        // The path man finds must be exactly the page that was formatted above.
        EXPECT_EQ(where.out.trimmed(), page) << program << where.err;
    }
}

TEST_F(InstalledTree, UsersGuidesHaveAPageWithTextForEveryHelpContext)
{
    ASSERT_TRUE(ToolPresent(QStringLiteral("pdftotext"), QStringLiteral("poppler-utils")));
    struct Guide {
        QString program;
        QString file;
    };
    const Guide guides[] = {{QStringLiteral("lorvex"), QStringLiteral("Lorvex_Users_Guide.pdf")},
                            {QStringLiteral("keyloom"), QStringLiteral("Keyloom_AT_Users_Guide.pdf")}};
    for (const Guide& g : guides) {
        const QString pdf = Installed(QStringLiteral("share/velmora-serial/") + g.file);
        const RunResult info = RunTool(QStringLiteral("pdfinfo"), {pdf});
        // Takes the page count from pdfinfo's "Pages:" line; if the line is missing, the empty
        // capture converts to 0. More than two pages are needed because the contents is read from
        // page 2 (texts[1]).
        const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.out).captured(1).toInt();
        ASSERT_GT(pages, 2) << g.file << info.err;
        // The first line of each page: a chapter starts at the top of its page.
        QStringList firstLines;
        QStringList texts;
        // -f and -l select a single page, and "-" sends its text to stdout.
        for (int page = 1; page <= pages; ++page) {
            const RunResult r = RunTool(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
            ASSERT_EQ(r.exitCode, 0) << g.file << " page " << page << r.err;
            const QString text = r.out.trimmed();
            texts << text;
            firstLines << text.section(u'\n', 0, 0).simplified();
            EXPECT_FALSE(text.isEmpty()) << g.file << " page " << page;
        }
        // Holds the page indexes already claimed, so two help contexts cannot share one chapter.
        QSet<int> used;
        for (int context : HelpContexts(g.program)) {
            const QString title = HelpPageTitle(g.program, context);
            ASSERT_FALSE(title.isEmpty()) << g.program << context;
            // "3. Serial port settings"
            const QRegularExpression heading(QStringLiteral("^\\d+\\.\\s+") + QRegularExpression::escape(title) + u'$');
            int found = -1;
            // The first page whose first line matches is taken.
            for (int i = 0; i < firstLines.size() && found < 0; ++i) {
                if (heading.match(firstLines[i]).hasMatch())
                    found = i;
            }
            ASSERT_GE(found, 0) << g.file << ": no page begins with the chapter of context " << context << " (" << title.toStdString() << ")";
            EXPECT_FALSE(used.contains(found)) << context;
            used.insert(found);
            // A chapter, not a heading alone.
            EXPECT_GT(texts[found].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size(), 60)
                << g.file << " context " << context;
            // Its contents entry names that page.
            EXPECT_TRUE(texts[1].contains(QRegularExpression(QRegularExpression::escape(title) + QStringLiteral("\\s+%1\\b").arg(found + 1))))
                << g.file << " contents for " << title.toStdString();
        }
    }
}

// A plain TEST with no fixture: it reads the help sources, not the installed tree, so it does not
// require an installed tree.
TEST(HelpPages, EveryLinkBetweenPagesLeadsToABundledPage)
{
    QFile qrc(QDir(HelpSource()).filePath(QStringLiteral("help.qrc")));
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    QSet<QString> bundled;
    for (const auto& m : QRegularExpression(QStringLiteral("<file>(.*)</file>")).globalMatch(QString::fromUtf8(qrc.readAll())))
        bundled.insert(m.captured(1));
    ASSERT_FALSE(bundled.isEmpty());
    // Captures href values quoted with either single or double quotes.
    const QRegularExpression link(QStringLiteral("href=['\"]([^'\"]+)['\"]"));
    for (const QString& page : bundled) {
        QFile file(QDir(HelpSource()).filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        const QString html = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page;
        for (const auto& m : link.globalMatch(html)) {
            const QString href = m.captured(1);
            // Any colon marks a scheme such as http: or mailto:, so the link is not checked.
            if (href.contains(u':'))
                continue; // web and mail
            // Resolves the link against the page's folder and drops the fragment. For example,
            // page "lorvex/intro.html" linking "../common/ports.html#baud" gives
            // "common/ports.html".
            const QString target = QDir::cleanPath(QFileInfo(page).path() + u'/' + href.section(u'#', 0, 0));
            EXPECT_TRUE(bundled.contains(target)) << page << " links to " << href << ", which is not bundled";
        }
    }
}
