/*
 * Builds the view's whole form in the constructor: a header with tagline, web link and drawn logo,
 * then a body with the communications, local command and user command groups on the left and a
 * fixed-width panel on the right. Each widget is created with a parent in the view's tree, so Qt
 * deletes it with the view, and the public pointers stay valid for the view's lifetime. Every
 * control gets its id as object name through Named, which is how CLorvexView::Control, LedState
 * and the indicator code find them later. The view connects the signals itself; the form only
 * creates and arranges.
 */
#include "terminal/ui/CMainForm.h"

#include "terminal/ui/CCharSet.h"
#include "terminal/ui/CConnectionPanel.h"
#include "terminal/ui/CLED_Ctrl.h"
#include "terminal/ui/CUserCmdScreen.h"
#include "terminal/ui/CVideoScreen.h"
#include "terminal/ui/ControlIds.h"

#include "common/ui/ProductInfo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace velmora::lorvex {

namespace {

// The same colour appears in the link's style as #123b86 (18, 59, 134 in hex).
const QColor kTitleColour(18, 59, 134);

// Returns the widget it was given, so a control can be built, named and stored in one expression.
template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(IdName(id));
    return widget;
}

QPixmap DrawLogo()
{
    // The maker's logo, 196 x 36.
    QPixmap pixmap(196, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kTitleColour);
    // Ten points give the wave mark in the left 40 pixels; the text box starts at x 44 and its
    // width of 152 ends it at 196, the pixmap's edge.
    const QPointF wave[] = {{2, 30}, {12, 6}, {20, 22}, {28, 6}, {38, 30}, {31, 30}, {28, 20}, {20, 34}, {12, 20}, {9, 30}};
    p.drawPolygon(wave, 10);
    QFont font(QStringLiteral("Arial"), 17, QFont::Bold, true);
    font.setStyleHint(QFont::SansSerif);
    p.setFont(font);
    p.setPen(kTitleColour);
    p.drawText(QRect(44, 0, 152, 36), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("VELMORA"));
    return pixmap;
}

} // namespace

QLabel* CMainForm::MakeLed(QWidget* parent, int id)
{
    // A fixed square of CLED_Ctrl::Size, named by its id so the indicator code can find it.
    auto* led = Named(new QLabel(parent), id);
    led->setFixedSize(CLED_Ctrl::Size, CLED_Ctrl::Size);
    return led;
}

CMainForm::CMainForm(QWidget* view)
{
    titleFont = QFont(QStringLiteral("Microsoft Sans Serif"), 10, QFont::Bold);
    // The style hint lets Qt pick another sans-serif face when this one is not installed.
    titleFont.setStyleHint(QFont::SansSerif);

    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 8);

    // Header: tagline, web link and logo never move.
    auto* header = new QHBoxLayout;
    tagline = Named(new QLabel(QStringLiteral("Serial data collection solutions since 1986"), view), IDC_TAGLINE);
    tagline->setFont(titleFont);
    QPalette pal = tagline->palette();
    pal.setColor(QPalette::WindowText, kTitleColour);
    tagline->setPalette(pal);
    header->addWidget(tagline);
    header->addSpacing(24);
    webLink = Named(new QLabel(view), IDC_WEB_LINK);
    QFont linkFont = titleFont;
    linkFont.setPointSize(9);
    webLink->setFont(linkFont);
    // The host is both target and visible text; the view's link handler checks that text.
    webLink->setText(QStringLiteral("<a href=\"%1\" style=\"color:#123b86;\">%1</a>").arg(ui::WebHost()));
    webLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    webLink->setFocusPolicy(Qt::NoFocus);  // the link never keeps the focus
    header->addWidget(webLink);
    header->addSpacing(24);
    logo = DrawLogo();
    logoLabel = Named(new QLabel(view), IDC_LOGO);
    logoLabel->setPixmap(logo);
    logoLabel->setFixedSize(logo.size());
    header->addWidget(logoLabel);
    // The trailing stretch keeps the header's items packed to the left.
    header->addStretch(1);
    outer->addLayout(header);

    auto* body = new QHBoxLayout;
    // The body gets all extra height; the left column gets all extra width.
    outer->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left, 1);
    // The right-hand panel keeps its width and moves with the right edge.
    auto* rightPanel = new QWidget(view);
    // Fixed horizontally: the right panel never takes extra width from the communications screen.
    rightPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* right = new QVBoxLayout(rightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    body->addWidget(rightPanel, 0);

    // Communications: takes all extra width and height.
    commGroup = Named(new QGroupBox(view), IDC_COMM_GROUP);
    auto* commLayout = new QGridLayout(commGroup);
    commScreen = new CVideoScreen(commGroup);
    commScreen->setMinimumSize(520, 260);
    // The screen spans all six columns above the buttons; stretching column 0 pushes the buttons
    // and indicator to the right.
    commLayout->addWidget(commScreen, 0, 0, 1, 6);
    commLayout->setColumnStretch(0, 1);
    clearComm = Named(new QPushButton(QStringLiteral("Clear Text"), commGroup), IDC_CLEAR_COMM);
    newLine = Named(new QPushButton(QStringLiteral("New Line"), commGroup), IDC_NEW_LINE);
    wrapText = Named(new QCheckBox(QStringLiteral("Wrap Text"), commGroup), IDC_WRAP_TEXT);
    commLayout->addWidget(clearComm, 1, 1);
    commLayout->addWidget(newLine, 1, 2);
    commLayout->addWidget(wrapText, 1, 3);
    commLayout->addWidget(MakeLed(commGroup, IDC_WRAP_LED), 1, 4);
    // Row 0 takes the group's extra height, so the button row keeps its height.
    commLayout->setRowStretch(0, 1);
    left->addWidget(commGroup, 1);

    // Local commands: moves down, grows wider.
    localGroup = Named(new QGroupBox(QStringLiteral("Local commands: "), view), IDC_LOCAL_GROUP);
    auto* localLayout = new QGridLayout(localGroup);
    localScreen = new CUserCmdScreen(localGroup);
    // A fixed height keeps the local group from growing; only its width changes.
    localScreen->setFixedHeight(64);
    localLayout->addWidget(localScreen, 0, 0, 1, 6);
    localLayout->setColumnStretch(0, 1);
    clearLocal = Named(new QPushButton(QStringLiteral("Clear Text"), localGroup), IDC_CLEAR_LOCAL);
    send = Named(new QPushButton(QStringLiteral("Send"), localGroup), IDC_SEND);
    sendLf = Named(new QCheckBox(QStringLiteral("Send LF"), localGroup), IDC_SEND_LF);
    localLayout->addWidget(clearLocal, 1, 1);
    localLayout->addWidget(send, 1, 2);
    localLayout->addWidget(sendLf, 1, 3);
    localLayout->addWidget(MakeLed(localGroup, IDC_SEND_LF_LED), 1, 4);
    left->addWidget(localGroup, 0);

    // User command buttons: two rows of six sharing the width equally.
    userCommandGroup = Named(new QGroupBox(QStringLiteral("User defined commands: "), view), IDC_USER_CMD_GROUP);
    auto* cmdLayout = new QGridLayout(userCommandGroup);
    for (int i = 0; i < UserCommandCount; ++i) {
        // Example: i = 7 gives row 1, column 1, the caption "User Cmd 2-2" and the id
        // IDC_USER_CMD_FIRST + 7.
        const int row = i / 6;
        const int column = i % 6;
        auto* button = Named(new QPushButton(QStringLiteral("User Cmd %1-%2").arg(row + 1).arg(column + 1), userCommandGroup),
                             IDC_USER_CMD_FIRST + i);
        button->setMinimumWidth(90);
        cmdLayout->addWidget(button, row, column);
        // Equal stretch on each column spreads extra width evenly over the buttons.
        cmdLayout->setColumnStretch(column, 1);
        userCommands[static_cast<size_t>(i)] = button;
    }
    left->addWidget(userCommandGroup, 0);

    // Connection status: moves right only.
    status = new CConnectionPanel(rightPanel);
    right->addWidget(status, 0);

    // Character set: moves right, grows taller.
    charSetGroup = Named(new QGroupBox(QStringLiteral("Character set: "), rightPanel), IDC_CHARSET_GROUP);
    auto* cs = new QGridLayout(charSetGroup);
    auto* headings = new QHBoxLayout;
    headings->setSpacing(0);
    auto* charHeading = Named(new QLabel(QStringLiteral("Char"), charSetGroup), IDC_CHAR_HEADING);
    auto* decimalHeading = Named(new QLabel(QStringLiteral("Decimal"), charSetGroup), IDC_DECIMAL_HEADING);
    auto* hexHeading = Named(new QLabel(QStringLiteral("Hex"), charSetGroup), IDC_HEX_HEADING);
    headings->addWidget(charHeading);
    headings->addWidget(decimalHeading);
    // The Hex heading takes the space left over after Char and Decimal.
    headings->addWidget(hexHeading, 1);
    cs->addLayout(headings, 0, 0);
    charSetList = new CCharSet(charSetGroup);
    charSetList->setMinimumHeight(80);
    // The panel keeps its width: the communications screen takes it all.
    charSetList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The list sets the headings to line up with its own columns.
    charSetList->AlignHeadings(charHeading, decimalHeading, hexHeading);
    cs->addWidget(charSetList, 1, 0);
    cs->setRowStretch(1, 1);
    // Stretch 1 gives the character set all the panel's extra height.
    right->addWidget(charSetGroup, 1);

    right->addWidget(Named(new QLabel(QStringLiteral("Double-click char to send"), rightPanel), IDC_DOUBLE_CLICK_HINT));
    auto* radios = new QGridLayout;
    // Both radio buttons share the right panel as parent, so Qt makes them mutually exclusive.
    toComm = Named(new QRadioButton(QStringLiteral("To Communications"), rightPanel), IDC_TO_COMM);
    toLocal = Named(new QRadioButton(QStringLiteral("To Local Commands"), rightPanel), IDC_TO_LOCAL);
    radios->addWidget(toComm, 0, 0);
    radios->addWidget(MakeLed(rightPanel, IDC_TO_COMM_LED), 0, 1);
    radios->addWidget(toLocal, 1, 0);
    radios->addWidget(MakeLed(rightPanel, IDC_TO_LOCAL_LED), 1, 1);
    right->addLayout(radios);

    auto* dialogs = new QHBoxLayout;
    serialPort = Named(new QPushButton(QStringLiteral("Serial Port"), rightPanel), IDC_SERIAL_PORT);
    setup = Named(new QPushButton(QStringLiteral("Setup"), rightPanel), IDC_SETUP);
    dialogs->addWidget(serialPort);
    dialogs->addWidget(setup);
    right->addLayout(dialogs);
}

} // namespace velmora::lorvex
