// Shows the identity the device reported: product, model, firmware version
// and date, serial number. The exchange itself runs as a device sequence
// before the box opens (off the GUI thread), so the box only shows the
// values; when the model number does not come the box is never shown.
#pragma once

#include "wedge_setup/core/CSerial_Com.h"

#include <QDialog>

class QLabel;

namespace velmora::keyloom {

class CInfo_Dlg : public QDialog {
    Q_OBJECT
public:
    CInfo_Dlg(const DeviceIdentity& identity, QWidget* parent = nullptr);

    QString Value(int id) const;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace velmora::keyloom
