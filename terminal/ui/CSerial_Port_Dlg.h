// "Select & Configure Serial Port" (dialog 326): the installed ports with
// their descriptions, of which at most one is ticked (the check boxes act
// as radio buttons), and the baud rate, parity, data bits and stop bits.
// The dialog only chooses; the view applies the choice to the port.
#pragma once

#include "common/serial/CSP_Support.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace velmora::lorvex {

class CSerial_Port_Dlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_PORT_LIST = 1014;
    static constexpr int IDC_BAUD_FIRST = 4101;  // 300 ... 4111 = 115200
    static constexpr int IDC_BAUD_LAST = 4111;
    static constexpr int IDC_PARITY_EVEN = 1051;
    static constexpr int IDC_PARITY_ODD = 1052;
    static constexpr int IDC_PARITY_NONE = 1053;
    static constexpr int IDC_DATA_7 = 1058;
    static constexpr int IDC_DATA_8 = 1059;
    static constexpr int IDC_STOP_1 = 1060;
    static constexpr int IDC_STOP_2 = 1061;
    static constexpr int IDC_INFORMATION = 1063;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    // Beyond the described dialog: enters a port of a serial server.
    static constexpr int IDC_ADD_NETWORK_PORT = 1900;

    static const QString Caption;
    static const QString InformationText;

    explicit CSerial_Port_Dlg(QWidget* parent = nullptr);

    // In: the current settings; out (after OK): the choice. PortNumber is
    // -1 while no port is ticked.
    int PortNumber = 1;
    int BaudRate = 9600;
    int Parity = 'N';
    int DataBits = 8;
    int StopBits = 1;

    // Lists the ports, ticks the current one and the buttons of the
    // settings. DoModal runs it; tests may call it and show the dialog.
    void OnInitDialog();
    // OnInitDialog, placement, the modal run: Accepted or Rejected.
    int DoModal();

    QTableWidget* PortList() const { return list_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* AddNetworkPortButton() const { return addNetwork_; }
    // The row whose box is ticked, -1 when none.
    int TickedRow() const { return tickedRow_; }

protected:
    void accept() override;

private:
    void OnItemChanged(QTableWidgetItem* item);
    // Fills the list from the port map and ticks PortNumber's row.
    void FillList();
    // Asks for a network port; an entered one is listed and ticked.
    void OnAddNetworkPort();
    void TickButton(QButtonGroup* group, int id);

    serial::CSP_Support ports_;
    int tickedRow_ = -1;
    int guard_ = 0;
    bool initialised_ = false;
    std::vector<bool> checked_;  // the check state each row had last
    QTableWidget* list_ = nullptr;
    QButtonGroup* baud_ = nullptr;
    QButtonGroup* parity_ = nullptr;
    QButtonGroup* dataBits_ = nullptr;
    QButtonGroup* stopBits_ = nullptr;
    QLabel* information_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* addNetwork_ = nullptr;
};

} // namespace velmora::lorvex
