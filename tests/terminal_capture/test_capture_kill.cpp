// A capture whose program is killed (SIGKILL) keeps what it was handed: the
// writer puts the bytes into the file within a fifth of a second, with no
// flush at the end to wait for.
#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

using velmora::testing::PtyPair;
using velmora::testing::TempDir;
using velmora::testing::TestPortMap;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string Block(size_t size, char first)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(first + i % 23);
    return data;
}

TEST(CaptureKill, KilledProgramLeavesEverythingHandedOver)
{
    TempDir dir;
    TestPortMap map;
    PtyPair pty;
    map.Link(3, pty.SlavePath());
    const QString path = QString::fromStdString(dir.File("killed.log"));
    QProcess child;
    child.start(QStringLiteral(CAPTURE_CHILD), { path });
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(velmora::testing::WaitFor([&] { return child.canReadLine() || child.state() != QProcess::Running; }, 10000));
    ASSERT_EQ(child.readLine(), "ready\n");

    // Each block is in the file before the next goes; the last one may be
    // cut by the kill, nothing before it.
    std::string fed;
    for (int i = 0; i < 5; ++i) {
        const std::string block = Block(9000, static_cast<char>('A' + i));
        fed += block;
        pty.Send(block);
        ASSERT_TRUE(velmora::testing::WaitFor([&] { return ReadFile(path).size() == static_cast<qsizetype>(fed.size()); }, 10000));
    }
    const std::string last = Block(9000, 'z');
    pty.Send(last);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QByteArray file = ReadFile(path);
    ASSERT_GE(file.size(), static_cast<qsizetype>(fed.size()));
    EXPECT_TRUE(file == QByteArray::fromStdString((fed + last).substr(0, static_cast<size_t>(file.size()))));
}

} // namespace
