/*
 * Builds the serial port dialog: a table of installed ports whose check boxes behave like radio
 * buttons, plus radio groups for baud rate, parity, data bits and stop bits. The public fields
 * PortNumber, BaudRate, Parity, DataBits and StopBits come in as the current settings.
 * OnInitDialog turns them into ticks, and accept reads the ticks back into those fields.
 * OnInitDialog must run before the dialog is shown, and DoModal does this. FillList rebuilds the
 * table and re-ticks PortNumber's row. OnItemChanged keeps tickedRow_, checked_, PortNumber and
 * the OK button in step, using guard_ to ignore changes the code makes itself.
 */
#include "terminal/ui/CSerial_Port_Dlg.h"

#include "terminal/core/PortDescription.h"
#include "terminal/ui/CAddNetworkPortDlg.h"
#include "terminal/core/Title.h"
#include "terminal/ui/ControlIds.h"

#include "common/serial/PortMap.h"
#include "common/ui/DialogPlacement.h"
#include "common/ui/MessageBox.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora::lorvex {

const QString CSerial_Port_Dlg::Caption = QStringLiteral("Select & Configure Serial Port");
const QString CSerial_Port_Dlg::InformationText =
    QStringLiteral("Only the installed serial ports are listed.  ") +
    QStringLiteral("If a port is listed, it does not mean that the port is available.  ") +
    QStringLiteral("The port may be in use by another application.\n") + QStringLiteral("\n") +
    QStringLiteral("The registry description may be useful in determining the type of port or its intended use.");

namespace {

// A group of radio buttons, one per (id, text), laid out in `columns`.
QButtonGroup* RadioGroup(QWidget* dialog, QGroupBox* box, const std::vector<std::pair<int, QString>>& buttons, int columns)
{
    // The group is parented to the dialog and the buttons to the box, so Qt deletes both. Each
    // button is registered under its control id, so checkedId() and button() work in control ids
    // rather than positions.
    auto* group = new QButtonGroup(dialog);
    auto* layout = new QGridLayout(box);
    int i = 0;
    for (const auto& [id, text] : buttons) {
        auto* radio = new QRadioButton(text, box);
        radio->setObjectName(IdName(id));
        group->addButton(radio, id);
        // Buttons fill the grid row by row. With 4 columns, the sixth button (i = 5) lands in row
        // 1, column 1.
        layout->addWidget(radio, i / columns, i % columns);
        ++i;
    }
    return group;
}

} // namespace

// ports_ gets a callback that shows any message it reports in a message box over this dialog.
CSerial_Port_Dlg::CSerial_Port_Dlg(QWidget* parent)
    : QDialog(parent), ports_([this](const std::string& message) { ui::ShowMessage(this, QString::fromStdString(message)); })
{
    setObjectName(IdName(IDD_SERIAL_PORT));
    setWindowTitle(Caption);

    auto* outer = new QGridLayout(this);

    auto* portsBox = new QGroupBox(QStringLiteral("Serial ports:  "), this);
    auto* portsLayout = new QVBoxLayout(portsBox);
    // Starts with no rows. FillList adds one row per installed port, with the port name in column
    // 0 and its description in column 1.
    list_ = new QTableWidget(0, 2, this);
    list_->setObjectName(IdName(IDC_PORT_LIST));
    list_->setHorizontalHeaderLabels({QStringLiteral("Port"), QStringLiteral("Registry Description")});
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->setWordWrap(false);
    list_->setMinimumSize(360, 150);
    // The description takes the width the port names leave.
    list_->horizontalHeader()->setStretchLastSection(true);
    portsLayout->addWidget(list_);
    outer->addWidget(portsBox, 0, 0, 1, 2);

    std::vector<std::pair<int, QString>> bauds;
    for (int i = 0; i < static_cast<int>(BaudRates.size()); ++i)
        bauds.emplace_back(IDC_BAUD_FIRST + i, QString::fromLatin1(BaudRates[static_cast<size_t>(i)].text));
    auto* baudBox = new QGroupBox(QStringLiteral("Baud rate:"), this);
    baud_ = RadioGroup(this, baudBox, bauds, 4);
    outer->addWidget(baudBox, 1, 0, 1, 2);

    auto* parityBox = new QGroupBox(QStringLiteral("Parity: "), this);
    parity_ = RadioGroup(this, parityBox,
                         {{IDC_PARITY_EVEN, QStringLiteral("Even")}, {IDC_PARITY_ODD, QStringLiteral("Odd")},
                          {IDC_PARITY_NONE, QStringLiteral("None")}}, 3);
    outer->addWidget(parityBox, 2, 0, 1, 2);

    auto* dataBox = new QGroupBox(QStringLiteral("Data bits: "), this);
    dataBits_ = RadioGroup(this, dataBox, {{IDC_DATA_7, QStringLiteral("7")}, {IDC_DATA_8, QStringLiteral("8")}}, 2);
    outer->addWidget(dataBox, 3, 0);
    auto* stopBox = new QGroupBox(QStringLiteral("Stop bits: "), this);
    stopBits_ = RadioGroup(this, stopBox, {{IDC_STOP_1, QStringLiteral("1")}, {IDC_STOP_2, QStringLiteral("2")}}, 2);
    outer->addWidget(stopBox, 3, 1);

    auto* infoBox = new QGroupBox(QStringLiteral("Serial port information: "), this);
    auto* infoLayout = new QVBoxLayout(infoBox);
    information_ = new QLabel(infoBox);
    information_->setObjectName(IdName(IDC_INFORMATION));
    information_->setWordWrap(true);
    infoLayout->addWidget(information_);
    outer->addWidget(infoBox, 4, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    addNetwork_ = new QPushButton(QStringLiteral("Add Network Port\u2026"), this);
    addNetwork_->setObjectName(IdName(IDC_ADD_NETWORK_PORT));
    // Without this, the Add Network Port button would become the default while it has focus.
    // Keeping it off lets Enter go to OK, whose accept override refuses while no port is ticked.
    addNetwork_->setAutoDefault(false);
    buttons->addWidget(addNetwork_);
    buttons->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(IdName(IDOK));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(IdName(IDCANCEL));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    outer->addLayout(buttons, 5, 0, 1, 2);
    // Only the port list's row grows when the dialog is enlarged.
    outer->setRowStretch(0, 1);

    connect(ok_, &QPushButton::clicked, this, &CSerial_Port_Dlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSerial_Port_Dlg::reject);
    // itemChanged fires for any change to an item, not only its check box. OnItemChanged compares
    // against checked_ to find real tick changes.
    connect(list_, &QTableWidget::itemChanged, this, &CSerial_Port_Dlg::OnItemChanged);
    connect(addNetwork_, &QPushButton::clicked, this, &CSerial_Port_Dlg::OnAddNetworkPort);
}

void CSerial_Port_Dlg::OnInitDialog()
{
    // A second call would refill the list and reset the buttons, discarding what the user changed
    // since. So once a test or DoModal has run it, further calls do nothing.
    if (initialised_)
        return;
    initialised_ = true;

    FillList();

    int baudId = IDC_BAUD_FIRST + 5;  // 9600 for a rate without a button
    // If no entry matches BaudRate, the default id from the line above stays in place.
    for (int i = 0; i < static_cast<int>(BaudRates.size()); ++i)
        if (BaudRates[static_cast<size_t>(i)].rate == BaudRate)
            baudId = IDC_BAUD_FIRST + i;
    TickButton(baud_, baudId);
    // Any Parity other than 'E' or 'O' shows as None. Likewise, any data bit count other than 7
    // shows as 8, and any stop bit count other than 2 shows as 1.
    TickButton(parity_, Parity == 'E' ? IDC_PARITY_EVEN : Parity == 'O' ? IDC_PARITY_ODD : IDC_PARITY_NONE);
    TickButton(dataBits_, DataBits == 7 ? IDC_DATA_7 : IDC_DATA_8);
    TickButton(stopBits_, StopBits == 2 ? IDC_STOP_2 : IDC_STOP_1);

    // The dialog does not find out whether a listed port is free.
    information_->setText(InformationText);
}

void CSerial_Port_Dlg::FillList()
{
    // guard_ is a counter, so nested increments still leave OnItemChanged silent until every one
    // is undone. checked_ is cleared together with the rows so that it stays index-parallel to
    // them.
    ++guard_;
    list_->setRowCount(0);
    checked_.clear();
    --guard_;
    // The list is filled afresh at every opening, so a port plugged in
    // since the last one is there.
    ports_.ListInstalledPorts();
    // The by-id directory is read once per fill and used for every row's description.
    const std::string byId = serial::PortMapPaths::FromEnvironment().byIdDir;
    ++guard_;  // filling the list is no user tick
    // Port n lives at index n - 1 of Installed and PortNames. Only installed ports get a row, so
    // row numbers and port numbers differ: for example, with COM1 and COM3 installed, COM3 is row
    // 1.
    for (int n = 1; n <= serial::MaxPorts; ++n) {
        if (!ports_.Installed[static_cast<size_t>(n - 1)])
            continue;
        const int row = list_->rowCount();
        list_->insertRow(row);
        auto* port = new QTableWidgetItem(QStringLiteral("COM%1").arg(n));
        // The port number is stored on the item, and every lookup goes through it rather than the
        // row index.
        port->setData(Qt::UserRole, n);
        // Only column 0 is checkable, and no item is editable. OnItemChanged ignores changes in
        // other columns.
        port->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        port->setCheckState(Qt::Unchecked);
        list_->setItem(row, 0, port);
        const std::string& device = ports_.PortNames[static_cast<size_t>(n - 1)];
        auto* description = new QTableWidgetItem(QString::fromStdString(PortDescription(device, byId)));
        description->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        list_->setItem(row, 1, description);
        // A new row's recorded state matches its unchecked box, so the first real tick counts as a
        // change.
        checked_.push_back(false);
    }
    --guard_;
    // Each column as wide as the larger of its heading and its contents.
    list_->resizeColumnsToContents();

    // The old rows are gone, so tickedRow_ is reset before the re-tick. Otherwise OnItemChanged
    // would try to untick a row that no longer holds that port.
    tickedRow_ = -1;
    // If PortNumber appears on more than one row, the last such row is ticked.
    if (PortNumber != -1) {
        int found = -1;
        for (int row = 0; row < list_->rowCount(); ++row)
            if (list_->item(row, 0)->data(Qt::UserRole).toInt() == PortNumber)
                found = row;
        if (found >= 0) {
            // guard_ is zero again here, so OnItemChanged sets tickedRow_ and PortNumber and
            // enables OK.
            list_->item(found, 0)->setCheckState(Qt::Checked);  // runs OnItemChanged
            // The keyboard starts on the ticked port: Space there unticks
            // it rather than ticking the first row.
            list_->setCurrentCell(found, 0);
            list_->scrollToItem(list_->item(found, 0));
        } else {
            // A port that is no longer installed is dropped, so the dialog starts with nothing
            // ticked.
            PortNumber = -1;
        }
    }
    // OK is disabled whenever the fill ends with no tick. It is only re-enabled by a user tick in
    // OnItemChanged.
    if (tickedRow_ < 0)
        ok_->setEnabled(false);
}

void CSerial_Port_Dlg::OnAddNetworkPort()
{
    CAddNetworkPortDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new port is listed and ticked; the line settings chosen so far stay.
    PortNumber = dialog.AddedPort();
    FillList();
}

int CSerial_Port_Dlg::DoModal()
{
    OnInitDialog();
    // The size is settled before placement, so the dialog is placed at its final size.
    adjustSize();
    ui::PlaceDialog(this);
    return exec();
}

void CSerial_Port_Dlg::TickButton(QButtonGroup* group, int id)
{
    // An id with no button leaves the group as it was.
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

void CSerial_Port_Dlg::OnItemChanged(QTableWidgetItem* item)
{
    // Returning while guard_ is non-zero ignores the changes this class makes itself: clearing and
    // filling the list, and unticking the previous row below.
    if (guard_ || !item || item->column() != 0)
        return;
    // Raised so that unticking the previous row below does not re-enter this method.
    ++guard_;
    const int row = item->row();
    const bool nowChecked = item->checkState() == Qt::Checked;
    // Only a change of the box counts; selecting a row changes nothing.
    if (row >= 0 && row < static_cast<int>(checked_.size()) && checked_[static_cast<size_t>(row)] != nowChecked) {
        checked_[static_cast<size_t>(row)] = nowChecked;
        if (nowChecked) {
            ok_->setEnabled(true);
            PortNumber = item->data(Qt::UserRole).toInt();
            // For example, with row 0 ticked, ticking row 2 sets checked_[2], sets PortNumber to
            // row 2's port and unticks row 0. That leaves only row 2 ticked.
            if (tickedRow_ >= 0 && tickedRow_ != row) {
                list_->item(tickedRow_, 0)->setCheckState(Qt::Unchecked);
                checked_[static_cast<size_t>(tickedRow_)] = false;
            }
            tickedRow_ = row;
        } else {
            // Unticking the ticked row leaves no port chosen, so OK is disabled.
            tickedRow_ = -1;
            PortNumber = -1;
            ok_->setEnabled(false);
        }
    }
    --guard_;
}

void CSerial_Port_Dlg::accept()
{
    // Enter on the default button is refused while no port is ticked.
    if (tickedRow_ < 0)
        return;
    // The chosen port is saved to the application settings under Settings/ComPort before the line
    // settings are read.
    QSettings().setValue(QStringLiteral("Settings/ComPort"), PortNumber);
    const int baudId = baud_->checkedId();
    // A checked id maps back to its table entry. For example, IDC_BAUD_FIRST + 3 gives
    // BaudRates[3].rate. With no button checked, checkedId() is -1 and the rate becomes 9600.
    BaudRate = baudId >= IDC_BAUD_FIRST && baudId <= IDC_BAUD_LAST ? BaudRates[static_cast<size_t>(baudId - IDC_BAUD_FIRST)].rate
                                                                   : 9600;
    const int parityId = parity_->checkedId();
    Parity = parityId == IDC_PARITY_EVEN ? 'E' : parityId == IDC_PARITY_ODD ? 'O' : 'N';
    DataBits = dataBits_->checkedId() == IDC_DATA_7 ? 7 : 8;
    StopBits = stopBits_->checkedId() == IDC_STOP_2 ? 2 : 1;
    QDialog::accept();
}

} // namespace velmora::lorvex
