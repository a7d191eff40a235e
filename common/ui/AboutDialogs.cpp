/*
 * Builds the About boxes and the terminal's splash box on a shared base. The base's helpers create
 * title, text and link labels and give each one its numeric control id as its object name. Link
 * clicks go to OnLinkClicked, which maps the link text to a web or mail target through LinkTarget
 * and opens it. Each box sets titleFont_ in its constructor before laying itself out, because
 * TitleLabel reads that font when it creates each label. When a box is shown, the base sizes it to
 * its contents and then places it on the screen.
 */
#include "common/ui/AboutDialogs.h"

#include "common/ui/DialogPlacement.h"
#include "common/ui/Shell.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::ui {

namespace {

// Used both for the title labels and for the drawn program icon.
const QColor kTitleColour(18, 59, 134);

// Control ids become decimal object names, so 1013 becomes "1013".
QString Id(int id) { return QString::number(id); }

// A link field keeps its mouse clicks: a click on the splash's link must
// not reach the box, where a click closes it.
class LinkField : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The base handling runs first so links still activate; accepting afterwards stops the
        // click from reaching the box.
        QLabel::mousePressEvent(event);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        event->accept();
    }
};

} // namespace

CBoxBase::CBoxBase(const ProductInfo& info, QWidget* parent) : QDialog(parent), info_(info)
{
    setModal(true);
}

QLabel* CBoxBase::TitleLabel(int id, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(Id(id));
    label->setFont(titleFont_);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kTitleColour);
    label->setPalette(pal);
    // No fill is painted, so the label shows the dialog's own background.
    label->setAutoFillBackground(false);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QLabel* CBoxBase::TextLabel(int id, const QString& text)
{
    auto* label = new QLabel(text, this);
    // An id of 0 means the label gets no object name.
    if (id)
        label->setObjectName(Id(id));
    label->setWordWrap(true);
    return label;
}

QLabel* CBoxBase::LinkLabel(int id, const QString& address)
{
    auto* label = new LinkField(this);
    label->setObjectName(Id(id));
    // The escaped address is both the link's target and its visible text; LinkTarget later matches
    // against that text.
    label->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The links answer the mouse only: they never take the keyboard focus.
    label->setFocusPolicy(Qt::NoFocus);
    // With external opening off, the click reaches OnLinkClicked instead of Qt opening the href
    // itself.
    label->setOpenExternalLinks(false);
    connect(label, &QLabel::linkActivated, this, &CBoxBase::OnLinkClicked);
    return label;
}

QUrl CBoxBase::LinkTarget(const QString& linkText) const
{
    // Matching is by substring, in this order: sales mail, then support mail, then the web host.
    // Text matching none of them gives an empty URL.
    if (linkText.contains(SalesMail()))
        return MailLink(SalesMail(), info_.mailSubject);
    if (linkText.contains(SupportMail()))
        return MailLink(SupportMail(), info_.mailSubject);
    if (linkText.contains(WebHost()))
        return WebPage(QString(), info_.secureWeb);
    return {};
}

void CBoxBase::OnLinkClicked(const QString& linkText)
{
    const QUrl target = LinkTarget(linkText);
    // An empty or invalid target opens nothing.
    if (target.isValid() && !target.isEmpty())
        OpenExternal(target);
}

void CBoxBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The box is sized before PlaceDialog so the placement uses its final size.
    adjustSize();
    PlaceDialog(this);
}

CAboutDlg::CAboutDlg(const ProductInfo& info, LinkIds links, QWidget* parent) : CBoxBase(info, parent)
{
    setObjectName(QStringLiteral("100"));
    setWindowTitle(info.caption);
    titleFont_ = QFont(QStringLiteral("Arial"), 16, QFont::Bold, true);
    titleFont_.setStyleHint(QFont::SansSerif);

    auto* layout = new QVBoxLayout(this);
    // The title lines, with room on their left for the program icon.
    auto* title = new QGridLayout;
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("ProgramIcon"));
    // A fixed IconSize square spanning both title rows in column 0; it stays hidden until
    // SetProgramIcon gives it a non-null icon.
    icon_->setFixedSize(IconSize, IconSize);
    icon_->hide();
    title->addWidget(icon_, 0, 0, 2, 1, Qt::AlignTop | Qt::AlignLeft);
    title->addWidget(TitleLabel(1013, info.productName), 0, 1);
    title->addWidget(TitleLabel(1018, info.subtitle), 1, 1);
    // Column 1 takes the spare width, so the titles centre in the space beside the icon.
    title->setColumnStretch(1, 1);
    layout->addLayout(title);
    auto* version = TextLabel(1014, VersionText(info));
    version->setAlignment(Qt::AlignHCenter);
    layout->addWidget(version);
    auto* released = TextLabel(1015, ReleasedText(info.released));
    released->setAlignment(Qt::AlignHCenter);
    layout->addWidget(released);
    auto* copyright = TextLabel(1016, info.copyright);
    copyright->setAlignment(Qt::AlignHCenter);
    layout->addWidget(copyright);
    auto* line = TextLabel(0, info.copyrightLine);
    line->setAlignment(Qt::AlignHCenter);
    layout->addWidget(line);

    auto* terms = new QGroupBox(info.groupTitle, this);
    auto* termsLayout = new QVBoxLayout(terms);
    auto* usage = TextLabel(1017, info.usageTerms);
    // The minimum width keeps the word-wrapped terms from shrinking into a narrow column when the
    // box is sized to its contents.
    usage->setMinimumWidth(420);
    termsLayout->addWidget(usage);
    layout->addWidget(terms);

    auto* contact = new QGroupBox(QStringLiteral("Contact information: "), this);
    auto* contactLayout = new QVBoxLayout(contact);
    contactLayout->addWidget(TextLabel(0, QStringLiteral("Velmora Systems, Inc.\n1200 Harbor Point Drive, Suite 14\nPortland, ME 04101, U.S.A.")));
    contactLayout->addWidget(TextLabel(0, QStringLiteral("Telephone: (207) 555-0148        Fax: (207) 555-0149\nOffice hours: Monday to Friday, 8:30 AM to 5:00 PM Eastern time")));
    // The link ids come from LinkIds, which gives each program its own set.
    contactLayout->addWidget(LinkLabel(links.web, WebHost()));
    contactLayout->addWidget(LinkLabel(links.sales, SalesMail()));
    contactLayout->addWidget(LinkLabel(links.support, SupportMail()));
    layout->addWidget(contact);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    // As the default button, OK is pressed by Enter.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    ok->setFocus();
}

CAboutDlg* CAboutDlg::ForTerminal(QWidget* parent)
{
    return new CAboutDlg(ProductInfo::Terminal(), LinkIds::Terminal(), parent);
}

CAboutDlg* CAboutDlg::ForSetupUtility(QWidget* parent)
{
    // Only the setup utility's box gets an icon; the terminal's icon label stays hidden.
    auto* box = new CAboutDlg(ProductInfo::SetupUtility(), LinkIds::SetupUtility(), parent);
    box->SetProgramIcon(SetupUtilityIcon());
    return box;
}

void CAboutDlg::SetProgramIcon(const QIcon& icon)
{
    icon_->setPixmap(icon.pixmap(IconSize, IconSize));
    // A null icon hides the label, leaving column 0 empty.
    icon_->setVisible(!icon.isNull());
}

QIcon SetupUtilityIcon()
{
    // The application's window icon is preferred; the picture is drawn only when there is none.
    const QIcon own = QApplication::windowIcon();
    if (!own.isNull())
        return own;
    // A keyboard with a serial plug on its cable, in the title colour.
    QPixmap picture(CAboutDlg::IconSize, CAboutDlg::IconSize);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kTitleColour, 1.5));
    p.setBrush(Qt::white);
    // The keyboard body fills the lower half of the 32-pixel square, from y 14.5 to 29.5.
    p.drawRoundedRect(QRectF(1.5, 14.5, 29, 15), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kTitleColour);
    for (int row = 0; row < 3; ++row) {
        // Three rows of six keys, 4.2 apart: the last key spans x 25 to 28, inside the body's
        // right edge at 30.5.
        for (int key = 0; key < 6; ++key)
            p.drawRect(QRectF(4 + key * 4.2, 17 + row * 3.6, 3, 2.4));
    }
    p.drawRect(QRectF(8, 27, 16, 1.6));  // space bar
    p.setPen(QPen(kTitleColour, 1.5));
    // The cable runs from the keyboard's top edge up to the bottom of the plug at y 9.
    p.drawLine(QPointF(16, 14.5), QPointF(16, 9));
    p.setPen(Qt::NoPen);
    // A trapezoid 16 wide at the top (y 1) and 10 wide at the bottom (y 9).
    const QPointF plug[] = {{8, 1}, {24, 1}, {21, 9}, {11, 9}};
    p.drawPolygon(plug, 4);
    // The painter must end before the pixmap is turned into an icon.
    p.end();
    return QIcon(picture);
}

CSplash_Dlg::CSplash_Dlg(QWidget* parent) : CBoxBase(ProductInfo::Terminal(), parent)
{
    setObjectName(QStringLiteral("328"));
    // The splash has no caption.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    titleFont_ = QFont(QStringLiteral("Arial Black"), 16, QFont::Bold, true);
    titleFont_.setStyleHint(QFont::SansSerif);

    auto* frame = new QVBoxLayout(this);
    auto* box = new QFrame(this);
    // With no window frame, this boxed QFrame draws the border; the zero margins put it right at
    // the window's edge.
    box->setFrameShape(QFrame::Box);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(box);
    auto* layout = new QVBoxLayout(box);

    layout->addWidget(TitleLabel(1013, info_.productName));
    layout->addWidget(TitleLabel(1018, info_.subtitle));
    for (auto [id, text] : {std::pair{1014, VersionText(info_)}, std::pair{1015, ReleasedText(info_.released)},
                            std::pair{1016, info_.copyright}, std::pair{0, info_.copyrightLine}}) {
        auto* label = TextLabel(id, text);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    auto* terms = new QGroupBox(QString(), this);
    auto* termsLayout = new QVBoxLayout(terms);
    auto* usage = TextLabel(1017, info_.usageTerms);
    usage->setMinimumWidth(420);
    termsLayout->addWidget(usage);
    layout->addWidget(terms);

    auto* quick = new QGroupBox(QStringLiteral("Quickstart information: "), this);
    auto* quickLayout = new QVBoxLayout(quick);
    quickLayout->addWidget(TextLabel(0, QStringLiteral("- Select the proper serial port, baud and communication parameters by pressing the \"Serial Port\" button")));
    quickLayout->addWidget(TextLabel(0, QStringLiteral("- Define the command buttons by pressing the \"Setup\" button")));
    layout->addWidget(quick);

    auto* bottom = new QHBoxLayout;
    // The splash uses the terminal's web link id, 1081.
    bottom->addWidget(LinkLabel(1081, WebHost()));
    bottom->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    close->setDefault(true);
    // Close rejects the box, while the background click below accepts it.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    close->setFocus();
}

void CSplash_Dlg::mousePressEvent(QMouseEvent* event)
{
    // A left click on the background accepts the box. Clicks on the link never arrive here because
    // LinkField accepts them. Other buttons go to QDialog.
    if (event->button() == Qt::LeftButton) {
        accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

} // namespace velmora::ui
