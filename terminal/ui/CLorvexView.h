// The terminal's main view: owns the serial engine, polls it every 50 ms,
// shows received text in the communications screen, drives RTS/DTR, shows
// CTS/DSR and carries the form's buttons and check boxes.
#pragma once

#include "terminal/core/CAsciiText.h"
#include "terminal/ui/CLED_Ctrl.h"
#include "common/serial/CSP_Support.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;

namespace velmora::serial {
class CRS232;
}

namespace velmora::lorvex {

class CLorvexApp;
class CLorvexDoc;
class CMainFrame;
class CUserCmdScreen;
class CVideoScreen;
class CConfigRecord;

// Control ids of the form (dialog 101).
enum ViewControlId {
    IDC_COMM_SCREEN = 1001,
    IDC_LOCAL_SCREEN = 1002,
    IDC_SETUP = 1003,
    IDC_RTS = 1024,
    IDC_DTR = 1025,
    IDC_SERIAL_PORT_CHECK = 1026,
    IDC_DISPLAY_RECEIVED = 1027,
    IDC_SHOW_SPACES = 1028,
    IDC_SHOW_CRLF = 1029,
    IDC_TO_COMM = 1030,
    IDC_TO_LOCAL = 1031,
    IDC_WRAP_TEXT = 1032,
    IDC_SEND_LF = 1033,
    IDC_CTS_LABEL = 1034,
    IDC_DSR_LABEL = 1035,
    IDC_LO_HEADING = 1036,
    IDC_HI_HEADING = 1037,
    IDC_DOUBLE_CLICK_HINT = 1039,
    IDC_USER_CMD_GROUP = 1041,
    IDC_USER_CMD_FIRST = 1051,
    IDC_USER_CMD_LAST = 1062,
    IDC_TAGLINE = 1067,
    IDC_WEB_LINK = 1068,
    IDC_LOGO = 1069,
    IDC_HEX_HEADING = 1088,
    IDC_CTS_LO = 1132,
    IDC_CTS_HI = 1133,
    IDC_DSR_HI = 1139,
    IDC_RTS_LO = 1141,
    IDC_RTS_HI = 1142,
    IDC_DTR_LO = 1143,
    IDC_DTR_HI = 1144,
    IDC_PORT_LED = 1145,
    IDC_TO_COMM_LED = 1146,
    IDC_SHOW_SPACES_LED = 1147,
    IDC_SHOW_CRLF_LED = 1148,
    IDC_SEND_LF_LED = 1149,
    IDC_WRAP_LED = 1150,
    IDC_SERIAL_PORT = 1162,
    IDC_DSR_LO = 1166,
    IDC_CHARSET_LIST = 1167,
    IDC_NEW_LINE = 1175,
    IDC_CHAR_HEADING = 1185,
    IDC_STATUS_GROUP = 1192,
    IDC_DECIMAL_HEADING = 1195,
    IDC_SEPARATOR_2 = 1196,
    IDC_SEPARATOR_1 = 1255,
    IDC_CLEAR_COMM = 1297,
    IDC_COMM_GROUP = 1299,
    IDC_LOCAL_GROUP = 1300,
    IDC_CHARSET_GROUP = 1303,
    IDC_CLEAR_LOCAL = 1306,
    IDC_SEND = 1307,
    IDC_DISPLAY_LED = 1499,
    IDC_TO_LOCAL_LED = 1500,
};

// Edit commands of the menu, toolbar and context menus.
enum EditCommandId { ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635, ID_EDIT_PASTE = 57637, ID_EDIT_UNDO = 57643, ID_FILE_PRINT = 57607 };

class CLorvexView : public QWidget {
    Q_OBJECT
public:
    static constexpr int PollTimerId = 101;
    static constexpr int PollIntervalMs = 50;
    static constexpr int MaxReadPerPoll = 4000;

    static const QString OnlineGroupText;
    static const QString OfflineGroupText;
    static const QColor OfflineBackground;

    CLorvexView(CLorvexApp* app, QWidget* parent = nullptr);
    ~CLorvexView() override;

    // The first initial update (runs once); later calls do nothing.
    void OnInitialUpdate(CMainFrame* frame, CLorvexDoc* document);

    void ConnectPort(bool showError, bool focusCommunications);
    void ShowPortOffline();
    void PollModemLines();
    void OnRts();
    void OnDtr();
    void UpdatePortLabel();
    void ApplyFontSize();
    void ApplyWrap();
    void UpdateCommandButtons();
    void ClearCommScreen();
    void ClearLocalScreen();
    void SendLocalCommands();
    void SendUserCommand(int index);
    void NewLine();
    // Copies the engine's five settings from the configuration.
    void CopySettingsToEngine();
    // The view's share of the Serial Port dialog's OK: new settings for the
    // configuration and the engine, reopening only when the port changed.
    void ApplySerialSettings(int port, int baud, char parity, int dataBits, int stopBits);
    // The view's share of the Setup dialog's OK: the edited copy replaces
    // the configuration record.
    void ApplySetupResult(const CConfigRecord& edited);

    // One poll of timer 101: modem lines, then at most 4000 received bytes.
    void Poll();
    void StartPolling();
    void StopPolling();
    bool IsPolling() const { return PollTimer != 0; }

    // Edit commands on the focused screen.
    bool CanUndo() const;
    bool CanCut() const;
    bool CanCopy() const;
    bool CanPaste() const;
    void Undo();
    void Cut();
    void Copy();
    void Paste();
    // Enables the entries of a context menu as the Edit menu would.
    void PrepareContextMenu(QMenu* menu) const;
    void OnContextCommand(int commandId);

    // Control lookup by id (tests and the dialogs of other parts).
    QWidget* Control(int id) const;
    CConfigRecord* Config() const;
    CLorvexDoc* Document() const { return document_; }

    // Members other parts and the screens use.
    CVideoScreen* CommScreen = nullptr;
    CUserCmdScreen* LocalScreen = nullptr;
    // The character set panel fills this list (double-click sends).
    QListWidget* CharSetList = nullptr;
    CAsciiText Ascii;
    serial::CSP_Support Ports;
    std::unique_ptr<serial::CRS232> Engine;
    CLED_Ctrl Leds;
    QFont TitleFont;
    QPixmap Logo;
    int PollTimer = 0;
    int TimerBusy = 0;
    int NewLineKey = 0;
    int KeysToPort = 1;
    int DisplayReceived = 0;
    int ShowSpaces = 1;
    int ShowCrLf = 1;
    int CharSetTarget = 0;
    int RedrawThreshold = 200;
    int FirstUpdate = 1;
    int AppliedFontCode = -1;
    int CtsState = 0;
    int DsrState = 0;
    int RtsState = 0;
    int DtrState = 0;

signals:
    // The engine's device went away and the view went off-line.
    void DeviceLost();
    // The Setup (1003) and Serial Port (1162) buttons: their dialogs answer.
    void SetupRequested();
    void SerialPortRequested();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void BuildForm();
    QLabel* MakeLed(int id);
    void ShowPair(int loId, int hiId, int state);
    // RTS/DTR button: 2 high, 1 low, 0 off-line (button disabled).
    void ToggleOutputLine(int buttonId, int loId, int hiId, int& state, void (serial::CRS232::*setLine)(bool));
    void ToggleDisplayReceived();
    void ToggleShowSpaces();
    void ToggleShowCrLf();
    void OnWrapText();
    void OnSendLf();
    void OnSerialPortCheck();
    void OnCharSetTarget(int target);
    void SetCheck(int id, bool on);
    void SetSendLfDisplay();
    QWidget* FocusedScreen() const;

    CLorvexApp* app_ = nullptr;
    CMainFrame* frame_ = nullptr;
    CLorvexDoc* document_ = nullptr;
    std::array<uint8_t, MaxReadPerPoll> receiveBuffer_{};
    std::array<uint16_t, MaxReadPerPoll> displayBuffer_{};
    QLabel* logoLabel_ = nullptr;
};

} // namespace velmora::lorvex
