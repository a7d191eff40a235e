/*
 * Builds the modal input-port dialog: an automatic-detection Yes/No choice, plus baud, parity,
 * data-bit and stop-bit radio groups that are greyed while detection is on. The caller sets
 * AutoBaud, BaudCode, Parity, DataBits and StopBits before showing the dialog. The first show
 * checks the matching radios, and accept reads the radios back into the same fields. Each control
 * is found again by the object name of its id.
 */
#include "wedge_setup/ui/CInput_SP_Param_Dlg.h"

#include "wedge_setup/ui/ControlIds.h"

#include "common/ui/DialogPlacement.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora::keyloom {

namespace {

// The texts for baud codes 1 to 11 in order: code n uses BaudTexts[n - 1] and the radio
// IDC_BAUD_FIRST + n - 1.
const char* const BaudTexts[] = {"300", "600", "1200", "2400", "4800", "9600", "14.4K", "19.2K", "38.4K", "57.6K", "115.2K"};
constexpr int BaudCount = 11;
constexpr int FallbackBaudCode = 4;  // an unknown code shows "2400"
// Stored when no baud radio is checked at accept; code 6 is the "9600" entry.
constexpr int NoSelectionBaudCode = 6;

QRadioButton* Radio(int id, const QString& text, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(IdName(id));
    return radio;
}

} // namespace

CInput_SP_Param_Dlg::CInput_SP_Param_Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(IdName(IDD_INPUT_SP_PARAM));
    setWindowTitle(QStringLiteral("Input Serial Port Parameters"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);

    auto* autoGroup = new QGroupBox(QStringLiteral("Automatically detect the baud rate && communication parameters:"), this);
    auto* autoLayout = new QHBoxLayout(autoGroup);
    auto* yes = Radio(IDC_AUTO_YES, QStringLiteral("Yes"), autoGroup);
    auto* no = Radio(IDC_AUTO_NO, QStringLiteral("No"), autoGroup);
    auto* note = new QLabel(QStringLiteral("In order to use this feature you must have a print or send button on your serial device."), autoGroup);
    note->setObjectName(IdName(IDC_AUTO_NOTE));
    note->setWordWrap(true);
    auto* choice = new QVBoxLayout;
    choice->addWidget(yes);
    choice->addWidget(no);
    autoLayout->addLayout(choice);
    autoLayout->addWidget(note, 1);
    layout->addWidget(autoGroup);

    auto* manual = new QHBoxLayout;
    auto* baudGroup = new QGroupBox(QStringLiteral("Baud Rate: "), this);
    baudGroup->setObjectName(IdName(IDC_BAUD_GROUP));
    auto* baudLayout = new QGridLayout(baudGroup);
    for (int i = 0; i < BaudCount; ++i)
        baudLayout->addWidget(Radio(IDC_BAUD_FIRST + i, QString::fromLatin1(BaudTexts[i]), baudGroup), i % 6, i / 6);
    manual->addWidget(baudGroup);

    // Each group gets its own QGroupBox parent, so Qt's auto-exclusive radios allow one choice per
    // group.
    auto addGroup = [&](int groupId, const QString& title, std::initializer_list<std::pair<int, const char*>> radios) {
        auto* group = new QGroupBox(title, this);
        group->setObjectName(IdName(groupId));
        auto* groupLayout = new QVBoxLayout(group);
        for (const auto& [id, text] : radios)
            groupLayout->addWidget(Radio(id, QString::fromLatin1(text), group));
        groupLayout->addStretch();
        manual->addWidget(group);
    };
    addGroup(IDC_PARITY_GROUP, QStringLiteral("Parity: "), {{IDC_PARITY_EVEN, "Even"}, {IDC_PARITY_NONE, "None"}, {IDC_PARITY_ODD, "Odd"}});
    addGroup(IDC_DATA_BITS_GROUP, QStringLiteral("Data Bits: "), {{IDC_DATA_BITS_7, "7"}, {IDC_DATA_BITS_8, "8"}});
    addGroup(IDC_STOP_BITS_GROUP, QStringLiteral("Stop Bits: "), {{IDC_STOP_BITS_1, "1"}, {IDC_STOP_BITS_2, "2"}});
    layout->addLayout(manual);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(IdName(IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(IdName(IDCANCEL));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CInput_SP_Param_Dlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The handlers act only once Initialise has finished, so checking the radios from the stored
    // values does not trigger them. Only the newly checked radio acts, since `on` is false for the
    // one being cleared.
    connect(yes, &QRadioButton::toggled, this, [this](bool on) {
        if (on && initialised_) {
            AutoBaud = 1;
            EnableManualSettings(false);
        }
    });
    connect(no, &QRadioButton::toggled, this, [this](bool on) {
        if (on && initialised_) {
            AutoBaud = 0;
            EnableManualSettings(true);
        }
    });
}

QAbstractButton* CInput_SP_Param_Dlg::Button(int id) const
{
    return findChild<QAbstractButton*>(IdName(id));
}

void CInput_SP_Param_Dlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show sizes, places and loads the fields; a later show keeps what the user has
    // changed.
    if (initialised_)
        return;
    adjustSize();
    ui::PlaceDialog(this);
    Initialise();
}

void CInput_SP_Param_Dlg::EnableManualSettings(bool enable)
{
    // Every id must name an existing radio, since findChild returns null otherwise.
    for (int id = IDC_BAUD_FIRST; id <= IDC_BAUD_LAST; ++id)
        Button(id)->setEnabled(enable);
    for (int id : {IDC_PARITY_EVEN, IDC_PARITY_NONE, IDC_PARITY_ODD, IDC_DATA_BITS_7, IDC_DATA_BITS_8, IDC_STOP_BITS_1, IDC_STOP_BITS_2})
        Button(id)->setEnabled(enable);
}

void CInput_SP_Param_Dlg::Initialise()
{
    // Any nonzero AutoBaud is normalised to 1: a stored 5 checks Yes and leaves AutoBaud at 1.
    if (AutoBaud != 0) {
        AutoBaud = 1;
        Button(IDC_AUTO_YES)->setChecked(true);
        EnableManualSettings(false);
    } else {
        Button(IDC_AUTO_NO)->setChecked(true);
        EnableManualSettings(true);
    }
    // An out-of-range code, such as 0 or 12, checks the fallback radio, "2400".
    const int baud = BaudCode >= 1 && BaudCode <= BaudCount ? BaudCode : FallbackBaudCode;
    Button(IDC_BAUD_FIRST + baud - 1)->setChecked(true);
    // Any parity other than 'E' or 'O' checks None; data bits other than 7 check 8, and stop bits
    // other than 2 check 1.
    Button(Parity == 'E' ? IDC_PARITY_EVEN : Parity == 'O' ? IDC_PARITY_ODD : IDC_PARITY_NONE)->setChecked(true);
    Button(DataBits == 7 ? IDC_DATA_BITS_7 : IDC_DATA_BITS_8)->setChecked(true);
    Button(StopBits == 2 ? IDC_STOP_BITS_2 : IDC_STOP_BITS_1)->setChecked(true);
    // Set last, so the toggled handlers stay idle while the radios above are being checked.
    initialised_ = true;
}

void CInput_SP_Param_Dlg::accept()
{
    // The manual settings count even while automatic detection greys them.
    BaudCode = NoSelectionBaudCode;
    // At most one baud radio can be checked; if none is, BaudCode keeps NoSelectionBaudCode.
    for (int code = 1; code <= BaudCount; ++code) {
        if (Button(IDC_BAUD_FIRST + code - 1)->isChecked())
            BaudCode = static_cast<uint8_t>(code);
    }
    // Groups with no recognised radio checked fall back to 'N', 8 and 1.
    Parity = Button(IDC_PARITY_EVEN)->isChecked() ? 'E' : Button(IDC_PARITY_ODD)->isChecked() ? 'O' : 'N';
    DataBits = Button(IDC_DATA_BITS_7)->isChecked() ? 7 : 8;
    StopBits = Button(IDC_STOP_BITS_2)->isChecked() ? 2 : 1;
    QDialog::accept();
}

} // namespace velmora::keyloom
