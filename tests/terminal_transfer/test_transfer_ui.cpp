// What the user sees of a transfer: the progress window's texts, the result
// line, and the local commands window's long texts arriving whole.
#include "terminal/core/CPortSession.h"
#include "terminal/transfer/core/TransferSettings.h"
#include "terminal/transfer/ui/CTransferCommands.h"
#include "terminal/transfer/ui/CTransferProgress.h"
#include "terminal/ui/CSendPath.h"
#include "terminal/ui/CVideoScreen.h"

#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"

#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

using namespace velmora::lorvex;
using namespace velmora::lorvex::transfer;

// The first argument picks the direction: true gives the Sent or Sending wording, false gives
// Received. Setting the status to TimedOut and adding a message switches to the failure form. That
// form puts the protocol in brackets and the message after the colon, where the byte count would
// otherwise be.
TEST(TransferResultLine, NamesFileBytesAndProtocolOrTheFailure)
{
    TransferResult done;
    done.fileName = "fw.bin";
    done.bytes = 70000;
    done.files = 1;
    EXPECT_EQ(CTransferCommands::ResultLine(true, done, QStringLiteral("XMODEM-1K")), QStringLiteral("Sent fw.bin (70000 bytes, XMODEM-1K)"));
    EXPECT_EQ(CTransferCommands::ResultLine(false, done, QStringLiteral("YMODEM")), QStringLiteral("Received fw.bin (70000 bytes, YMODEM)"));
    TransferResult failed = done;
    failed.status = TransferStatus::TimedOut;
    failed.message = "the receiver did not start";
    EXPECT_EQ(CTransferCommands::ResultLine(true, failed, QStringLiteral("XMODEM")),
              QStringLiteral("Sending fw.bin failed (XMODEM): the receiver did not start"));
}

TEST(TransferProgressWindow, ShowsBytesOfTotalRetriesAndTimeLeft)
{
    CTransferProgress window(QStringLiteral("Send File"), nullptr);
    TransferProgress p;
    p.fileName = "log.csv";
    p.done = 2048;
    p.total = 10240;
    p.retries = 3;
    window.Show(p);
    EXPECT_EQ(window.FileText(), QStringLiteral("log.csv"));
    EXPECT_EQ(window.BytesText(), QStringLiteral("2048 of 10240"));
    EXPECT_EQ(window.RetriesText(), QStringLiteral("3"));
    // 2048 of 10240 leaves 8192 bytes; at 1024 bytes/s that is 8 seconds, written as minutes and
    // two-digit seconds.
    EXPECT_EQ(CTransferProgress::TimeLeftText(2048, 10240, 1024.0), QStringLiteral("0:08"));
    // 1000000 bytes at 100 bytes/s is 10000 s, which is 166 min 40 s; minutes are not folded into
    // hours.
    EXPECT_EQ(CTransferProgress::TimeLeftText(0, 1000000, 100.0), QStringLiteral("166:40"));
    // A total of -1 gives no estimate at all, only a dash.
    EXPECT_EQ(CTransferProgress::TimeLeftText(10, -1, 100.0), QStringLiteral("-"));
    // The rate is shown without its fraction.
    EXPECT_EQ(CTransferProgress::RateText(1234.4), QStringLiteral("1234 bytes/s"));
}

// The cancel button is found by its object name, so renaming it breaks this lookup. A click on a
// disabled button emits nothing, which is why the second click must not raise the count. The
// window must still be shown after the request.
TEST(TransferProgressWindow, CancelAsksOnceAndKeepsTheWindowUntilTheEnd)
{
    CTransferProgress window(QStringLiteral("Receive File"), nullptr);
    int asked = 0;
    QObject::connect(&window, &CTransferProgress::CancelRequested, [&] { ++asked; });
    window.show();
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("TransferCancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    cancel->click();  // disabled after the first
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isVisible());
}

// Each test opens a real session on port number 4, which the test port map links to the slave side
// of a pseudo-terminal; the master side plays the far end. The Transfer settings group is cleared
// before and after, so saved pacing cannot carry over between tests.
class LocalCommandsLongText : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("Transfer"));
        map_.Link(4, pty_.SlavePath());
        LineSettings settings;
        settings.port = 4;
        session_.SetSettings(settings);
        ASSERT_TRUE(session_.Open());
    }
    void TearDown() override { QSettings().remove(QStringLiteral("Transfer")); }

    // Reads what reaches the far end while the event loop runs.
    std::string ReadAll(size_t expected)
    {
        std::string got;
        velmora::testing::WaitFor(
            [&] {
                // A zero timeout makes poll only check, never block. The loop drains everything
                // readable now, and the predicate then returns so the event loop can run the
                // session's poll timer. The result can be longer than expected, or shorter if the
                // wait gives up.
                pollfd p{pty_.Master(), POLLIN, 0};
                while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
                    char buffer[4096];
                    const ssize_t n = read(pty_.Master(), buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    got.append(buffer, static_cast<size_t>(n));
                }
                return got.size() >= expected;
            },
            30000);
        return got;
    }

    velmora::testing::TestPortMap map_;
    velmora::testing::PtyPair pty_;
    CPortSession session_;
    CVideoScreen screen_;
    // Declared after session_ and screen_, which it takes as references, so they are built before
    // it.
    CSendPath send_{session_, screen_};
};

TEST_F(LocalCommandsLongText, MoreThanTheTransmitRingArrivesWhole)
{
    QString text;
    // 200000 letters cycling A to Z, so a lost or reordered stretch shows in the comparison.
    for (int i = 0; i < 200000; ++i)
        text += QChar(u'A' + i % 26);
    send_.SendLocalCommands(text, false);
    const std::string got = ReadAll(200000);
    EXPECT_EQ(got, text.toStdString());
}

TEST_F(LocalCommandsLongText, APacedTextGoesOutWholeWithTheLineEndsItHad)
{
    SavePacing({1, 5});
    send_.SendLocalCommands(QStringLiteral("ab\rcd\r"), true);
    // Each CR in the text goes out as CR LF: six characters arrive as eight bytes.
    EXPECT_EQ(ReadAll(8), "ab\r\ncd\r\n");
    // The port is back with the session afterwards.
    EXPECT_TRUE(velmora::testing::WaitFor([&] { return !session_.IsLent(); }, 10000));
    // The paced send borrows the port; once it is handed back, a plain session write reaches the
    // far end again.
    EXPECT_TRUE(session_.Write(QByteArrayView("z", 1)));
    EXPECT_EQ(ReadAll(1), "z");
}
