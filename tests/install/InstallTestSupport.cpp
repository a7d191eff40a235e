/*
 * Implements the install-test helpers. Paths come from compile-time definitions. RunTool wraps
 * QProcess with a start limit and kills the program on time-out. The readers for desktop entries
 * and help pages parse files with line splitting and regular expressions. The only shared state is
 * the compiled title pattern.
 */
#include "tests/install/InstallTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace velmora::installtest {

QString DestDir()
{
    return QStringLiteral(VELMORA_TEST_DESTDIR);
}

QString Installed(const QString& relative)
{
    return DestDir() + QStringLiteral(VELMORA_TEST_PREFIX) + u'/' + relative;
}

QString BuildBin()
{
    return QStringLiteral(VELMORA_BUILD_BIN);
}

QString HelpSource()
{
    return QStringLiteral(VELMORA_HELP_SOURCE);
}

::testing::AssertionResult TreeIsInstalled()
{
    // An executable bin/Lorvex in the tree is taken as the sign that the install fixture ran.
    if (QFileInfo(Installed(QStringLiteral("bin/Lorvex"))).isExecutable())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no test installation in " << DestDir().toStdString()
                                         << ": run the tests through ctest (fixture install_into_destdir)";
}

RunResult RunTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment, int timeoutMs)
{
    RunResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Starting gets its own 10 s limit, separate from timeoutMs.
    result.started = process.waitForStarted(10000);
    if (!result.started)
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    // A program still running at the limit is killed and awaited briefly. finished stays false.
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A crash or kill gives -1, so it cannot be mistaken for a code the program chose. Output is
    // read after the end, so it holds everything the program wrote.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

bool HaveProgram(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

::testing::AssertionResult ToolPresent(const QString& program, const QString& package)
{
    if (HaveProgram(program))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << program.toStdString() << " is missing: install the Debian package "
                                         << package.toStdString() << " (scripts/packages.txt lists it)";
}

QMap<QString, QString> ReadDesktopEntry(const QString& path)
{
    QMap<QString, QString> entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    // inGroup is true only between the [Desktop Entry] header and the next header, so keys of any
    // later group are skipped.
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        // equals > 0 drops lines without a key. Comment lines are skipped, and for a repeated key
        // the last value wins.
        const qsizetype equals = line.indexOf(u'=');
        if (inGroup && equals > 0 && !line.startsWith(u'#'))
            entry.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entry;
}

QStringList ExpandExec(const QString& exec, const QString& file)
{
    // Our entries use no quoting, so words split at blanks.
    QStringList out;
    // For example, "lorvex %f" with file /tmp/a.txt gives lorvex and /tmp/a.txt. With no file it
    // gives only lorvex, while "--open=%f" would stay as "--open=".
    for (const QString& word : exec.split(u' ', Qt::SkipEmptyParts)) {
        if (!word.contains(QStringLiteral("%f"))) {
            out << word;
            continue;
        }
        if (file.isEmpty() && word == QStringLiteral("%f"))
            continue;
        QString expanded = word;
        expanded.replace(QStringLiteral("%f"), file);
        out << expanded;
    }
    return out;
}

// Any program name other than "lorvex" gets the second list.
QList<int> HelpContexts(const QString& program)
{
    if (program == QStringLiteral("lorvex"))
        return {103, 106, 107};
    return {104, 105, 107, 109, 110, 115, 116, 117};
}

QString HelpPageTitle(const QString& program, int context)
{
    // The page is HelpSource/<program>/<context>.html.
    QFile file(QDir(HelpSource()).filePath(QStringLiteral("%1/%2.html").arg(program).arg(context)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "." does not match a line break, so the title must sit on one line. A missing file or title
    // gives an empty string, which ContextPageWorks reports as a failure.
    static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"));
    return title.match(QString::fromUtf8(file.readAll())).captured(1).trimmed();
}

} // namespace velmora::installtest
