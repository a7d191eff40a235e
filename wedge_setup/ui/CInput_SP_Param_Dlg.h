// How the device's own input port talks to the serial instrument: automatic
// detection, or a fixed baud rate, parity, data bits and stop bits. Works on
// five values copied in before it opens; OK leaves the new values in them.
#pragma once

#include <QDialog>

#include <cstdint>

class QAbstractButton;

namespace velmora::keyloom {

class CInput_SP_Param_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit CInput_SP_Param_Dlg(QWidget* parent = nullptr);

    // Copied in before exec(), read back after OK.
    uint8_t BaudCode = 6;
    uint8_t Parity = 'N';
    uint8_t DataBits = 8;
    uint8_t StopBits = 1;
    uint8_t AutoBaud = 1;

    QAbstractButton* Button(int id) const;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Selects the radio buttons from the five values.
    void Initialise();
    void EnableManualSettings(bool enable);

    bool initialised_ = false;
};

} // namespace velmora::keyloom
