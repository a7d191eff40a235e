// "Add Network Port": asks for a COM number and the address of a port on a
// serial server, checks both and enters the port in the port map. A
// refused entry keeps the dialog open with the reason under the fields.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::lorvex {

class CAddNetworkPortDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_NET_PORT_NAME = 1901;
    static constexpr int IDC_NET_PORT_URL = 1902;
    static constexpr int IDC_NET_PORT_MESSAGE = 1903;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static const QString Caption;

    explicit CAddNetworkPortDlg(QWidget* parent = nullptr);

    QLineEdit* PortName() const { return name_; }
    QLineEdit* Address() const { return url_; }
    QLabel* Message() const { return message_; }
    QPushButton* OkButton() const { return ok_; }
    // The COM number entered, after OK.
    int AddedPort() const { return added_; }

protected:
    void accept() override;

private:
    QLineEdit* name_ = nullptr;
    QLineEdit* url_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* ok_ = nullptr;
    int added_ = 0;
};

} // namespace velmora::lorvex
