// LED pictures, About and splash boxes, help window.
#include "terminal/ui/CLED_Ctrl.h"
#include "tests/terminal_ui/UiTestSupport.h"

#include "common/ui/AboutDialogs.h"
#include "common/ui/HelpWindow.h"
#include "common/ui/ProductInfo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::lorvex::CLED_Ctrl;

namespace {

// Records the addresses the program hands to the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Routes QDesktopServices::openUrl for these schemes to the Open slot, found by name, so no
    // outside program starts.
    UrlRecorder()
    {
        for (const char* scheme : {"https", "http", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    // The handlers are removed so a later test cannot reach this object after it is gone.
    ~UrlRecorder() override
    {
        for (const char* scheme : {"https", "http", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

// Control ids are object names; the result is null when no label has that id.
QLabel* Link(QWidget* box, int id)
{
    return box->findChild<QLabel*>(QString::number(id));
}

void ClickLink(QLabel* link)
{
    // The whole label text is the link: a click near its left end hits it.
    const QPoint p(4, link->height() / 2);
    QTest::mousePress(link, Qt::LeftButton, {}, p);
    QTest::mouseRelease(link, Qt::LeftButton, {}, p);
}

} // namespace

// Pixel (7, 8) is sampled as the fill colour, and each 12 by 12 picture must keep its four corners
// fully transparent.
TEST(LedPictures, EachStateHasItsColourAndTransparentCorners)
{
    // Each listed state is paired with the fill colour its picture must show.
    const std::pair<int, QColor> states[] = {{3, QColor(255, 0, 0)}, {4, QColor(102, 0, 0)}, {5, QColor(0, 255, 0)},
                                             {6, QColor(0, 102, 0)}, {9, QColor(255, 255, 0)}};
    for (const auto& [state, colour] : states) {
        const QImage image = CLED_Ctrl::Picture(state).toImage();
        ASSERT_EQ(image.size(), QSize(12, 12)) << state;
        EXPECT_EQ(image.pixelColor(7, 8).rgb(), colour.rgb()) << state;
        for (QPoint corner : {QPoint(0, 0), QPoint(0, 11), QPoint(11, 11), QPoint(11, 0)})
            EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << state;
        // Black outline at the edge midpoints.
        EXPECT_LT(image.pixelColor(0, 6).lightness(), 60) << state;
    }
    // States 0 and 7 have no picture: the pixmap is null.
    EXPECT_TRUE(CLED_Ctrl::Picture(0).isNull());
    EXPECT_TRUE(CLED_Ctrl::Picture(7).isNull());
}

TEST(LedPictures, SetLedPutsPictureAndStateZeroLeavesIt)
{
    QWidget owner;
    auto* led = new QLabel(&owner);
    // The object name 1145 is the id that SetLed is given below.
    led->setObjectName(QStringLiteral("1145"));
    CLED_Ctrl leds;
    leds.Init(&owner);
    leds.SetLed(1145, CLED_Ctrl::BrightGreen);
    EXPECT_EQ(led->pixmap().toImage().pixelColor(7, 8).rgb(), QColor(0, 255, 0).rgb());
    // State 0 changes nothing: the bright green picture stays.
    leds.SetLed(1145, 0);
    EXPECT_EQ(led->pixmap().toImage().pixelColor(7, 8).rgb(), QColor(0, 255, 0).rgb());
    leds.SetLed(1145, CLED_Ctrl::DarkRed);
    EXPECT_EQ(led->pixmap().toImage().pixelColor(7, 8).rgb(), QColor(102, 0, 0).rgb());
}

TEST(AboutBox, TerminalTextsTitleFontAndColour)
{
    // The factory returns a box the test owns, so the unique_ptr deletes it.
    std::unique_ptr<ui::CAboutDlg> box(ui::CAboutDlg::ForTerminal(nullptr));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Lorvex"));
    auto text = [&](int id) { return box->findChild<QLabel*>(QString::number(id))->text(); };
    EXPECT_EQ(text(1013), QStringLiteral("Lorvex"));
    EXPECT_EQ(text(1018), QStringLiteral("Serial Communications Test Program"));
    // Patterns instead of fixed values: any four-part version, and any capitalised month word with
    // a day and a four-digit year, pass.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+\\.\\d+\\.\\d+$")).match(text(1014)).hasMatch()) << text(1014).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Released [A-Z][a-z]+ \\d{1,2}, \\d{4}$")).match(text(1015)).hasMatch()) << text(1015).toStdString();
    QLabel* title = box->findChild<QLabel*>(QStringLiteral("1013"));
    // The title label must be dark blue, bold italic, 16 point Arial.
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(18, 59, 134));
    EXPECT_TRUE(title->font().bold());
    EXPECT_TRUE(title->font().italic());
    EXPECT_EQ(title->font().pointSize(), 16);
    EXPECT_EQ(title->font().family(), QStringLiteral("Arial"));
    for (int id : {1081, 1082, 1083})
        EXPECT_NE(Link(box.get(), id), nullptr) << id;
}

TEST(AboutBox, ReleasedDateIsEnglishMonthDayYear)
{
    // No leading zero on the day: March 7 stays 7, and the full month name is written.
    EXPECT_EQ(ui::ReleasedText(QDate(2025, 3, 7)), QStringLiteral("Released March 7, 2025"));
    EXPECT_EQ(ui::ReleasedText(QDate(2024, 12, 31)), QStringLiteral("Released December 31, 2024"));
}

TEST(AboutBox, LinksOpenSiteAndMailsWithSubject)
{
    UrlRecorder recorder;
    std::unique_ptr<ui::CAboutDlg> box(ui::CAboutDlg::ForTerminal(nullptr));
    // Shown and exposed first, since mouse events reach only a mapped widget.
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    ClickLink(Link(box.get(), 1081));
    ClickLink(Link(box.get(), 1082));
    ClickLink(Link(box.get(), 1083));
    // One address per click, in click order; the site gets https and a trailing slash, each mail a
    // Subject query.
    ASSERT_EQ(recorder.urls.size(), 3);
    EXPECT_EQ(recorder.urls[0], QUrl(QStringLiteral("https://") + ui::WebHost() + QStringLiteral("/")));
    EXPECT_EQ(recorder.urls[1].toString(), QStringLiteral("mailto:") + ui::SalesMail() + QStringLiteral("?Subject=Lorvex"));
    EXPECT_EQ(recorder.urls[2].toString(), QStringLiteral("mailto:") + ui::SupportMail() + QStringLiteral("?Subject=Lorvex"));
    // Following a link leaves the box open.
    EXPECT_TRUE(box->isVisible());
}

TEST(AboutBox, SetupUtilityVariantUsesItsIdsSubjectAndPlainScheme)
{
    std::unique_ptr<ui::CAboutDlg> box(ui::CAboutDlg::ForSetupUtility(nullptr));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Keyloom AT Setup"));
    for (int id : {1389, 1390, 1391})
        EXPECT_NE(Link(box.get(), id), nullptr) << id;
    // LinkTarget maps a shown text to its address: plain http for the site in this variant, and an
    // empty URL for unknown text.
    EXPECT_EQ(box->LinkTarget(ui::WebHost()).scheme(), QStringLiteral("http"));
    const QUrl mail = box->LinkTarget(ui::SalesMail());
    // A mailto URL has the address as its path and the subject as its query.
    EXPECT_EQ(mail.path(), ui::SalesMail());
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("Subject")), QStringLiteral("Keyloom AT Keyboard Wedge"));
    EXPECT_TRUE(box->LinkTarget(QStringLiteral("elsewhere")).isEmpty());
    EXPECT_TRUE(box->findChild<QLabel*>(QStringLiteral("1017"))->text().startsWith(
        QStringLiteral("A few of the Keyloom AT numerous features are listed below.  Refer to the User's Guide")));
}

TEST(AboutBox, OnlyTheSetupUtilitysBoxShowsTheProgramIcon)
{
    // The icon label is looked up in both boxes; only its visibility differs.
    auto iconOf = [](ui::CAboutDlg* box) { return box->findChild<QLabel*>(QStringLiteral("ProgramIcon")); };
    std::unique_ptr<ui::CAboutDlg> setup(ui::CAboutDlg::ForSetupUtility(nullptr));
    std::unique_ptr<ui::CAboutDlg> terminal(ui::CAboutDlg::ForTerminal(nullptr));
    setup->show();
    terminal->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(setup.get()));
    QLabel* icon = iconOf(setup.get());
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    const QImage shown = icon->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(ui::CAboutDlg::IconSize, ui::CAboutDlg::IconSize));
    // The shown picture must match the setup utility icon rendered at IconSize.
    EXPECT_EQ(shown, ui::SetupUtilityIcon().pixmap(ui::CAboutDlg::IconSize).toImage());
    // Beside the title lines, to their left.
    QLabel* title = setup->findChild<QLabel*>(QStringLiteral("1013"));
    // Both origins are mapped into dialog coordinates so labels inside different layouts compare
    // fairly.
    EXPECT_LT(icon->mapTo(setup.get(), QPoint(0, 0)).x(), title->mapTo(setup.get(), QPoint(0, 0)).x());
    EXPECT_FALSE(iconOf(terminal.get())->isVisible());

    // A program that has its own window icon shows that one.
    QPixmap own(16, 16);
    own.fill(Qt::red);
    // The window icon is set only while the box is built and reset right after, so the box must
    // take the icon then, and later tests are unaffected.
    QApplication::setWindowIcon(QIcon(own));
    std::unique_ptr<ui::CAboutDlg> withOwn(ui::CAboutDlg::ForSetupUtility(nullptr));
    QApplication::setWindowIcon(QIcon());
    // (8, 8) is the middle of the 16 by 16 red pixmap.
    EXPECT_EQ(iconOf(withOwn.get())->pixmap().toImage().pixelColor(8, 8), QColor(Qt::red));
}

TEST(AboutBox, TabbingNeverStopsOnALink)
{
    std::unique_ptr<ui::CAboutDlg> box(ui::CAboutDlg::ForTerminal(nullptr));
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    box->activateWindow();
    // Eight Tab presses, each sent to the current focus widget, or to the box when nothing has
    // focus yet.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box.get(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(qobject_cast<QLabel*>(focus), nullptr) << focus->objectName().toStdString();
    }
    // After eight presses the focus must be on the control named 1, which depends on how many
    // controls take focus.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("1"));
}

TEST(SplashBox, BackgroundClickClosesWebLinkKeepsItOpen)
{
    // A link click keeps the splash open; only a click on its background closes it, with an
    // accepted result.
    UrlRecorder recorder;
    ui::CSplash_Dlg splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    EXPECT_TRUE(splash.windowTitle().isEmpty());
    EXPECT_EQ(splash.findChild<QLabel*>(QStringLiteral("1013"))->font().family(), QStringLiteral("Arial Black"));
    EXPECT_NE(splash.findChild<QPushButton*>(QStringLiteral("2")), nullptr);
    ClickLink(Link(&splash, 1081));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0].scheme(), QStringLiteral("https"));
    EXPECT_TRUE(splash.isVisible());
    // The click at (2, 2) is sent to the dialog itself, not to a child label.
    QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.result(), QDialog::Accepted);
}

TEST(HelpWindow, ShowsThePageOfEachContext)
{
    // Context 107 must have a page for both programs.
    for (int context : {103, 106, 107})
        EXPECT_FALSE(ui::HelpWindow::PagePath(QStringLiteral("lorvex"), context).isEmpty()) << context;
    for (int context : {104, 105, 107, 109, 110, 115, 116, 117})
        EXPECT_FALSE(ui::HelpWindow::PagePath(QStringLiteral("keyloom"), context).isEmpty()) << context;
    ui::HelpWindow* window = ui::HelpWindow::Show(nullptr, QStringLiteral("lorvex"), 106);
    EXPECT_EQ(window->Context(), 106);
    EXPECT_EQ(window->PageTitle(), QStringLiteral("Serial port settings"));
    // A second Show returns the same window and moves it to the new context's page.
    EXPECT_EQ(ui::HelpWindow::Show(nullptr, QStringLiteral("lorvex"), 103), window);
    EXPECT_EQ(window->PageTitle(), QStringLiteral("The Lorvex main window"));
    // Closed so the window does not stay open into later tests.
    window->close();
}

#include "test_boxes.moc"
