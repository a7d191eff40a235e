// The "Connection status: " panel (group 1192) of the main form: CTS/DSR
// and RTS/DTR indicators, the RTS and DTR buttons, the Serial Port check box
// and the three display check boxes with their indicators. It shows what
// the port session reports and hands the RTS/DTR buttons to it; the check
// boxes report to the view.
#pragma once

#include "terminal/core/CPortSession.h"
#include "terminal/ui/CLED_Ctrl.h"

#include <QGroupBox>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;

namespace velmora::lorvex {

class CConnectionPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit CConnectionPanel(QWidget* parent = nullptr);

    // Follows the session: indicators, enabled buttons and the check mark.
    void Bind(CPortSession* session);
    // The state before any port was tried: every pair closed, port LED dark.
    void ShowInitialState();
    // The port open or off-line, and the four line pairs as the session has them.
    void ShowPortState();
    // "Serial port  (COMn)" on the check box.
    void SetPortNumber(int port);
    // Automatic reconnection after a lost device: a checkable entry of the
    // Serial Port check box's context menu.
    void SetAutoReconnect(bool on);
    QAction* AutoReconnectAction() const { return autoReconnect_; }

    // The display flags (not part of the configuration): the view starts
    // them as off, on, on and toggles each once, so they show on, off, off.
    bool DisplayReceived() const { return displayReceived_; }
    bool ShowSpaces() const { return showSpaces_; }
    bool ShowCrLf() const { return showCrLf_; }
    void ToggleDisplayReceived();
    void ToggleShowSpaces();
    void ToggleShowCrLf();

    // What an indicator shows (its LED state), for tests.
    int LedState(int id) const;

signals:
    // The Serial Port check box was clicked: open or close the port.
    void PortCheckClicked();
    void ShowSpacesChanged(bool on);
    void ShowCrLfChanged(bool on);
    // The user turned automatic reconnection on or off.
    void AutoReconnectToggled(bool on);

private:
    QLabel* MakeLed(int id);
    void ShowPair(int loId, int hiId, LineState state);
    void ShowFlag(QCheckBox* box, int ledId, bool on);

    CPortSession* session_ = nullptr;
    CLED_Ctrl leds_;
    QLabel* ctsLabel_ = nullptr;
    QLabel* dsrLabel_ = nullptr;
    QPushButton* rts_ = nullptr;
    QPushButton* dtr_ = nullptr;
    QCheckBox* portCheck_ = nullptr;
    QCheckBox* displayCheck_ = nullptr;
    QCheckBox* spacesCheck_ = nullptr;
    QCheckBox* crLfCheck_ = nullptr;
    QAction* autoReconnect_ = nullptr;
    bool displayReceived_ = false;
    bool showSpaces_ = true;
    bool showCrLf_ = true;
};

} // namespace velmora::lorvex
