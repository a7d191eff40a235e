/*
 * Implements the Add Network Port dialog. The constructor pre-fills the port name with the first
 * COM number the port map leaves unnamed. accept passes the trimmed name and address to
 * serial::AddNetworkPort with a freshly constructed PortMap. On success it records the port number
 * and closes; on failure it shows the returned message, focuses a field and stays open.
 */
#include "terminal/ui/CAddNetworkPortDlg.h"

#include "common/serial/NetworkPorts.h"
#include "common/serial/PortMap.h"
#include "terminal/ui/ControlIds.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::lorvex {

const QString CAddNetworkPortDlg::Caption = QStringLiteral("Add Network Port");

namespace {

// The lowest COM number the map does not name yet.
int FirstFreePort()
{
    // The map is built fresh on each call. The function returns 0 when every number up to MaxPorts
    // already has a device path.
    const serial::PortMap map;
    for (int n = 1; n <= serial::MaxPorts; ++n)
        if (map.DevicePath(n).empty())
            return n;
    return 0;
}

} // namespace

CAddNetworkPortDlg::CAddNetworkPortDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Caption);
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(IdName(IDC_NET_PORT_NAME));
    // A result of 0 tests false, so the name field is left empty when no number is free.
    if (const int free = FirstFreePort())
        name_->setText(QStringLiteral("COM%1").arg(free));
    url_ = new QLineEdit(this);
    url_->setObjectName(IdName(IDC_NET_PORT_URL));
    url_->setPlaceholderText(QStringLiteral("rfc2217://host:port"));
    url_->setMinimumWidth(260);
    form->addRow(QStringLiteral("&Port:"), name_);
    form->addRow(QStringLiteral("&Address:"), url_);
    outer->addLayout(form);
    auto* hint = new QLabel(QStringLiteral("rfc2217://HOST:PORT for a serial server with line control (RFC 2217), "
                                           "tcp://HOST:PORT for raw bytes."),
                            this);
    hint->setWordWrap(true);
    outer->addWidget(hint);
    message_ = new QLabel(this);
    message_->setObjectName(IdName(IDC_NET_PORT_MESSAGE));
    message_->setWordWrap(true);
    outer->addWidget(message_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(IdName(IDOK));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(IdName(IDCANCEL));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &CAddNetworkPortDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CAddNetworkPortDlg::reject);
    // The name is usually pre-filled, so focus starts on the address.
    url_->setFocus();
}

void CAddNetworkPortDlg::accept()
{
    const serial::MapChange change =
        serial::AddNetworkPort(serial::PortMap(), name_->text().trimmed().toStdString(), url_->text().trimmed().toStdString());
    if (!change.ok) {
        // The reason stays in the dialog, so the entry can be corrected.
        message_->setText(QString::fromStdString(change.message));
        (change.port == 0 ? name_ : url_)->setFocus();
        return;
    }
    // added_ stays 0 until an entry is accepted, which is what AddedPort reports after a cancel.
    added_ = change.port;
    QDialog::accept();
}

} // namespace velmora::lorvex
