// Timestamps on the communications screen: the margin's stamp is the
// arrival time of each line's first byte (sent lines: the time they were
// sent), in the kind chosen; the text itself holds no stamp, so Copy gives
// it bare and "Copy with Timestamps" with the stamps; the choices live in
// the profile; a quiet time on the line may start a new line.
#include "UiTestSupport.h"

#include "terminal/capture/ScreenStamps.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CStampMargin.h"
#include "terminal/ui/CVideoScreen.h"
#include "terminal/ui/StampUi.h"

#include <QActionGroup>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace velmora::lorvex;
using namespace velmora::testing;

namespace {

StampUi* Stamps(RunningApp& run)
{
    return run.frame->findChild<StampUi*>();
}

// Id of the (first) shown line whose text is `text`; -1: none.
long long LineWith(const CVideoScreen* screen, const std::string& text)
{
    const CScreenLines& lines = screen->Lines();
    for (long long id = lines.FirstId(); id <= lines.LastId(); ++id)
        if (lines.Text(id) == text)
            return id;
    return -1;
}

// The margin's stamp on the first row of the line whose text is `text`.
QString StampOf(RunningApp& run, const std::string& text)
{
    CVideoScreen* screen = run.view->CommScreen();
    const long long id = LineWith(screen, text);
    for (long long row = 0; row < screen->TotalRows(); ++row) {
        const auto [first, sub] = screen->RowLine(row);
        if (first == id && sub == 0)
            return Stamps(run)->Margin()->RowStamp(row);
    }
    return {};
}

// Milliseconds of the day of a "hh:mm:ss.zzz" stamp.
long long DayMs(const QString& stamp)
{
    const QTime t = QTime::fromString(stamp, QStringLiteral("hh:mm:ss.zzz"));
    return t.isValid() ? t.msecsSinceStartOfDay() : -1;
}

QStringList Texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* a : actions)
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

struct OpenTerminal {
    CleanEnvironment env;
    PtyPair device;
    std::unique_ptr<RunningApp> run;
    OpenTerminal()
    {
        env.Ports().Link(3, device.SlavePath());
        run = std::make_unique<RunningApp>(QStringList{QStringLiteral("-C3")});
    }
    CVideoScreen* Screen() { return run->view->CommScreen(); }
    bool Shows(const std::string& text) { return LineWith(Screen(), text) >= 0; }
};

TEST(ScreenStamps, MenusOfferTheItemsAndTheMarginNarrowsTheTextOnlyWhileShown)
{
    OpenTerminal t;
    ASSERT_TRUE(t.run->started);
    StampUi* ui = Stamps(*t.run);
    ASSERT_NE(ui, nullptr);
    QMenu* edit = t.run->frame->menuBar()->actions().at(1)->menu();
    const QStringList editTexts = Texts(edit->actions());
    EXPECT_TRUE(editTexts.contains(QStringLiteral("Show Timestamps")));
    EXPECT_TRUE(editTexts.contains(QStringLiteral("New Line after Quiet Time...")));
    QMenu context;
    emit t.Screen()->ContextMenuPreparing(&context);
    const QStringList contextTexts = Texts(context.actions());
    EXPECT_TRUE(contextTexts.contains(QStringLiteral("Show Timestamps")));
    EXPECT_TRUE(contextTexts.contains(QStringLiteral("Copy with Timestamps")));
    QMenu* formats = context.findChild<QMenu*>(QStringLiteral("TimestampFormat"));
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(Texts(formats->actions()), velmora::lorvex::capture::StampFormatNames());

    EXPECT_FALSE(ui->ShowAction()->isChecked()) << "off by default";
    EXPECT_FALSE(ui->Margin()->isVisible());
    const int textLeft = t.Screen()->viewport()->x();
    const int columns = static_cast<int>(t.Screen()->viewport()->width() / t.Screen()->CellWidth());
    ui->ShowAction()->trigger();
    EXPECT_TRUE(ui->Margin()->isVisible());
    EXPECT_GE(t.Screen()->viewport()->x(), textLeft + 12 * t.Screen()->CellWidth()) << "room for hh:mm:ss.zzz";
    EXPECT_EQ(ui->Margin()->geometry().right() + 1, t.Screen()->viewport()->x());
    ui->ShowAction()->trigger();
    EXPECT_EQ(t.Screen()->viewport()->x(), textLeft);
    EXPECT_EQ(static_cast<int>(t.Screen()->viewport()->width() / t.Screen()->CellWidth()), columns);
}

TEST(ScreenStamps, TwoLinesReceivedApartAreStampedAtLeastThatFarApartAndCopyKeepsTheTextBare)
{
    OpenTerminal t;
    ASSERT_TRUE(t.run->started);
    ASSERT_TRUE(t.run->view->Session().IsOpen());
    StampUi* ui = Stamps(*t.run);
    ui->ShowAction()->trigger();

    t.device.Send("first line\r\n");
    ASSERT_TRUE(WaitFor([&] { return t.Shows("first line"); }, 10000));
    // The first line has arrived by now; the second is written 6 ms later.
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
    t.device.Send("second line\r\n");
    ASSERT_TRUE(WaitFor([&] { return t.Shows("second line"); }, 10000));

    const QString a = StampOf(*t.run, "first line");
    const QString b = StampOf(*t.run, "second line");
    ASSERT_NE(DayMs(a), -1) << a.toStdString();
    ASSERT_NE(DayMs(b), -1) << b.toStdString();
    long long apart = DayMs(b) - DayMs(a);
    if (apart < 0)
        apart += 24LL * 3600 * 1000;  // across midnight
    EXPECT_GE(apart, 5) << a.toStdString() << " " << b.toStdString();
    EXPECT_LT(apart, 60000);
    const velmora::lorvex::capture::LineStamp* first = t.Screen()->Stamps().At(LineWith(t.Screen(), "first line"));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->sent);

    // The margin paints the stamps on the lines' rows, nothing on the empty last row.
    {
        CVideoScreen* screen = t.Screen();
        const QImage picture = Stamps(*t.run)->Margin()->grab().toImage();
        auto inked = [&](long long row) {
            const int y0 = static_cast<int>((row - screen->TopRow()) * screen->RowHeight());
            int n = 0;
            for (int y = std::max(0, y0); y < std::min(picture.height(), y0 + screen->RowHeight()); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    n += QColor(picture.pixel(x, y)) != screen->Background();
            return n;
        };
        long long firstRow = -1;
        for (long long row = 0; row < screen->TotalRows(); ++row)
            if (screen->RowLine(row).first == LineWith(screen, "first line"))
                firstRow = row;
        ASSERT_GE(firstRow, screen->TopRow());
        EXPECT_GT(inked(firstRow), 0);
        EXPECT_GT(inked(firstRow + 1), 0);
        EXPECT_EQ(inked(screen->TotalRows() - 1), 0);
    }

    // Since the previous line: the second one's stamp says the same.
    ui->SetFormat(velmora::lorvex::capture::StampFormat::SincePrevious);
    const QString since = StampOf(*t.run, "second line");
    ASSERT_TRUE(since.startsWith(QLatin1Char('+'))) << since.toStdString();
    EXPECT_GE(since.mid(1).toDouble(), 0.005) << since.toStdString();

    // Copy: the text as shown, no stamps.
    t.Screen()->selectAll();
    t.Screen()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), t.Screen()->ShownText());
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QLatin1Char(':')));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("first line\nsecond line")));
    // Print takes the screen's selected text (all of it): bare too.
    EXPECT_EQ(t.Screen()->SelectedText(), QGuiApplication::clipboard()->text());

    // Copy with Timestamps: each line after its stamp in the chosen kind.
    ui->SetFormat(velmora::lorvex::capture::StampFormat::TimeOfDay);
    ui->CopyAction()->trigger();
    const QStringList copied = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    EXPECT_TRUE(copied.contains(a + QStringLiteral(" first line"))) << copied.join('|').toStdString();
    EXPECT_TRUE(copied.contains(b + QStringLiteral(" second line"))) << copied.join('|').toStdString();
    // ...only the selection's lines when there is one.
    const QString shown = t.Screen()->ShownText();
    const long long at = shown.indexOf(QStringLiteral("second"));
    t.Screen()->Select(at, at + 6);
    ui->CopyAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), b + QStringLiteral(" second"));
}

// Each kind as the margin shows it, for one received line.
struct KindCase {
    velmora::lorvex::capture::StampFormat format;
    const char* pattern;
};

class ScreenStampKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ScreenStampKinds, MarginShowsTheKindAndItAgreesWithTheArrival)
{
    OpenTerminal t;
    ASSERT_TRUE(t.run->started);
    ASSERT_TRUE(t.run->view->Session().IsOpen());
    StampUi* ui = Stamps(*t.run);
    ui->ShowAction()->trigger();
    ui->SetFormat(GetParam().format);
    EXPECT_TRUE(ui->FormatActions().at(static_cast<int>(GetParam().format))->isChecked());
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    t.device.Send("reading 1\r\n");
    ASSERT_TRUE(WaitFor([&] { return t.Shows("reading 1"); }, 10000));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const QString stamp = StampOf(*t.run, "reading 1");
    EXPECT_TRUE(QRegularExpression(QString::fromLatin1(GetParam().pattern)).match(stamp).hasMatch())
        << stamp.toStdString();
    // The stamp names a moment between the write and the line's showing.
    qint64 ms = -1;
    switch (GetParam().format) {
    case velmora::lorvex::capture::StampFormat::Iso8601:
        ms = QDateTime::fromString(stamp, Qt::ISODateWithMs).toMSecsSinceEpoch();
        break;
    case velmora::lorvex::capture::StampFormat::EpochMicros:
        ms = static_cast<qint64>(stamp.toDouble() * 1000);
        break;
    case velmora::lorvex::capture::StampFormat::SinceOpen:
        ms = t.run->view->Session().OpenedAt().wallNs / 1'000'000 + static_cast<qint64>(stamp.toDouble() * 1000);
        break;
    default:
        break;
    }
    if (ms != -1) {
        EXPECT_GE(ms, before - 2) << stamp.toStdString();
        EXPECT_LE(ms, after + 2) << stamp.toStdString();
    }
    // The margin is as wide as the kind's stamp.
    EXPECT_GE(ui->Margin()->width(), stamp.size() * t.Screen()->CellWidth());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScreenStampKinds,
    ::testing::Values(KindCase{velmora::lorvex::capture::StampFormat::TimeOfDay, R"(^\d\d:\d\d:\d\d\.\d{3}$)"},
                      KindCase{velmora::lorvex::capture::StampFormat::SinceOpen, R"(^\+\d+\.\d{3}$)"},
                      KindCase{velmora::lorvex::capture::StampFormat::SincePrevious, R"(^\+0\.000$)"},
                      KindCase{velmora::lorvex::capture::StampFormat::Iso8601,
                               R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"},
                      KindCase{velmora::lorvex::capture::StampFormat::EpochMicros, R"(^\d{10,}\.\d{6}$)"}));

TEST(ScreenStamps, ATypedLineIsStampedWithItsSendTime)
{
    OpenTerminal t;
    ASSERT_TRUE(t.run->started);
    ASSERT_TRUE(t.run->view->Session().IsOpen());
    Stamps(*t.run)->ShowAction()->trigger();
    t.Screen()->setFocus();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QTest::keyClicks(t.Screen(), QStringLiteral("hello"));
    ASSERT_EQ(t.device.Receive(5, std::chrono::milliseconds(10000)), Bytes({'h', 'e', 'l', 'l', 'o'}));
    const long long id = LineWith(t.Screen(), "hello");
    ASSERT_GE(id, 0);
    const velmora::lorvex::capture::LineStamp* stamp = t.Screen()->Stamps().At(id);
    ASSERT_NE(stamp, nullptr);
    EXPECT_TRUE(stamp->sent);
    EXPECT_GE(stamp->time.wallNs / 1'000'000, before - 1);
    EXPECT_FALSE(StampOf(*t.run, "hello").isEmpty());
    // Received text after it on the same line keeps the line's first stamp.
    const auto sentAt = stamp->time;
    t.device.Send(" world");
    ASSERT_TRUE(WaitFor([&] { return t.Shows("hello world"); }, 10000));
    EXPECT_EQ(t.Screen()->Stamps().At(id)->time, sentAt);
}

TEST(ScreenStamps, ChoicesAreKeptInTheProfileAcrossARestart)
{
    CleanEnvironment env;
    PtyPair device;
    env.Ports().Link(3, device.SlavePath());
    {
        RunningApp run({QStringLiteral("-C3")});
        ASSERT_TRUE(run.started);
        StampUi* ui = Stamps(run);
        ui->ShowAction()->trigger();
        ui->FormatActions().at(static_cast<int>(velmora::lorvex::capture::StampFormat::Iso8601))->trigger();
        ui->SetQuietBreak(250);
    }
    EXPECT_EQ(QSettings().value(QLatin1String(StampUi::ShowKey)).toBool(), true);
    EXPECT_EQ(QSettings().value(QLatin1String(StampUi::KindKey)).toString(), QStringLiteral("iso-8601"));
    RunningApp run({QStringLiteral("-C3")});
    ASSERT_TRUE(run.started);
    StampUi* ui = Stamps(run);
    EXPECT_TRUE(ui->ShowAction()->isChecked());
    EXPECT_TRUE(ui->Margin()->isVisible());
    EXPECT_EQ(ui->Margin()->Format(), velmora::lorvex::capture::StampFormat::Iso8601);
    EXPECT_TRUE(ui->FormatActions().at(static_cast<int>(velmora::lorvex::capture::StampFormat::Iso8601))->isChecked());
    EXPECT_EQ(run.view->CommScreen()->QuietBreak(), 250);
    EXPECT_EQ(ui->QuietAction()->text(), QStringLiteral("New Line after Quiet Time (250 ms)..."));
    // ...and never in the configuration file.
    QFile file(env.DefaultParametersFile());
    if (file.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(file.readAll().contains("Timestamp"));
    }
}

TEST(ScreenStamps, AQuietTimeOnTheLineStartsANewLineOnlyWhenChosen)
{
    OpenTerminal t;
    ASSERT_TRUE(t.run->started);
    ASSERT_TRUE(t.run->view->Session().IsOpen());
    StampUi* ui = Stamps(*t.run);
    ui->ShowAction()->trigger();

    // Off (the default): bytes after a pause go on the same line.
    t.device.Send("AB");
    ASSERT_TRUE(WaitFor([&] { return t.Shows("AB"); }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.device.Send("CD\r\n");
    ASSERT_TRUE(WaitFor([&] { return t.Shows("ABCD"); }, 10000));

    ui->SetQuietBreak(100);
    t.device.Send("EF");
    ASSERT_TRUE(WaitFor([&] { return t.Shows("EF"); }, 10000));
    // "EF" has arrived: 300 ms pass before the next bytes are written.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.device.Send("GH");
    ASSERT_TRUE(WaitFor([&] { return t.Shows("GH"); }, 10000));
    EXPECT_EQ(LineWith(t.Screen(), "EFGH"), -1);
    const long long ef = LineWith(t.Screen(), "EF");
    EXPECT_EQ(LineWith(t.Screen(), "GH"), ef + 1);
    // Each part has its own stamp, at least the pause apart.
    const QString a = StampOf(*t.run, "EF");
    const QString b = StampOf(*t.run, "GH");
    long long apart = DayMs(b) - DayMs(a);
    if (apart < 0)
        apart += 24LL * 3600 * 1000;
    EXPECT_GE(apart, 100) << a.toStdString() << " " << b.toStdString();
    // Bytes written together stay together.
    t.device.Send("\r\nIJKL\r\n");
    ASSERT_TRUE(WaitFor([&] { return t.Shows("IJKL"); }, 10000));
}

} // namespace

namespace {

// Whether the window (its backing store) shows in the margin what the margin
// draws when it draws everything afresh.
bool StoreShowsTheStamps(CStampMargin* margin)
{
    QWindow* window = margin->window()->windowHandle();
    const QImage store = window->screen()->grabWindow(window->winId()).toImage();
    const QRect area(margin->mapTo(margin->window(), QPoint(0, 0)), margin->size());
    const QImage fresh = margin->grab().toImage().convertToFormat(store.format());
    return store.copy(area) == fresh;
}

} // namespace

TEST(ScreenStamps, TheMarginRedrawsOnlyWhatChangedYetShowsEveryStampRight)
{
    OpenTerminal t;
    ASSERT_TRUE(t.run->started);
    ASSERT_TRUE(t.run->view->Session().IsOpen());
    StampUi* ui = Stamps(*t.run);
    ui->ShowAction()->trigger();
    CStampMargin* margin = ui->Margin();
    const int page = t.Screen()->PageRows();
    // Floods and trickles in turn, each in parts a few milliseconds apart,
    // so that rows' stamps share their first characters and differ in the
    // last ones.
    int n = 0;
    for (int round = 0; round < 6; ++round) {
        const int lines = round % 2 == 0 ? 3 * page : 2;
        for (int part = 0; part < 3; ++part) {
            std::string chunk;
            for (int i = 0; i < lines / 3 + 1; ++i)
                chunk += "line " + std::to_string(n++) + "\r\n";
            t.device.Send(chunk);
            std::this_thread::sleep_for(std::chrono::milliseconds(7));
        }
        const std::string last = "line " + std::to_string(n - 1);
        ASSERT_TRUE(WaitFor([&] { return t.Shows(last) && !t.Screen()->FramePending(); }, 10000)) << round;
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(StoreShowsTheStamps(margin)) << "round " << round;
    }
}
