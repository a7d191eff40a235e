// The terminal's main view: the form of dialog 101 and what its controls
// do. The port belongs to the view's port session; the view shows what the
// session reports (received text in yellow, the port on-line or off-line)
// and forwards the user's actions to it. The connection-status panel, the
// Edit commands and the send path are parts of their own.
#pragma once

#include "common/serial/CSP_Support.h"
#include "terminal/core/CAsciiText.h"
#include "terminal/core/CPortSession.h"
#include "terminal/core/CPortWatcher.h"
#include "terminal/ui/CEditCommands.h"
#include "terminal/ui/CLED_Ctrl.h"
#include "terminal/ui/CMainForm.h"
#include "terminal/ui/CSendPath.h"
#include "terminal/ui/ControlIds.h"

#include <QColor>
#include <QWidget>

#include <vector>

namespace velmora::lorvex {

class CCharSet;
class CConfigRecord;
class CConnectionPanel;
class CLorvexApp;
class CLorvexDoc;
class CMainFrame;
class CUserCmdScreen;
class CVideoScreen;

class CLorvexView : public QWidget {
    Q_OBJECT
public:
    static const QString OnlineGroupText;
    static const QString OfflineGroupText;
    static const QColor OfflineBackground;

    CLorvexView(CLorvexApp* app, QWidget* parent = nullptr);
    ~CLorvexView() override;

    // The first initial update (runs once); later calls do nothing.
    void OnInitialUpdate(CMainFrame* frame, CLorvexDoc* document);
    // True once the first initial update has run.
    bool IsSetUp() const { return setUp_; }

    // The port.
    CPortSession& Session() { return session_; }
    // Reopens the port when a lost device comes back.
    CPortWatcher& Watcher() { return watcher_; }
    // Opens the port unless it is open; a failure shows the off-line state
    // and, with `showError`, says why.
    void ConnectPort(bool showError, bool focusCommunications);
    // The screen, its group title and the status panel for the port as it
    // is now: on-line, or off-line (dark blue, "Serial port is off-line").
    void ShowPortState();
    // A configuration file was opened: the port closes, takes the file's
    // settings and opens again, with a message if it cannot.
    void ReconnectWithConfiguration();
    // The view's share of the Serial Port dialog's OK: new settings for the
    // configuration and the port; an open port with the same number keeps
    // running, another number closes it and opens the new one.
    void ApplySerialSettings(const LineSettings& settings);
    // The view's share of the Setup dialog's OK: the edited copy replaces
    // the configuration record.
    void ApplySetupResult(const CConfigRecord& edited);
    // "Serial port  (COMn)" with the configuration's port.
    void UpdatePortLabel();

    // Display of the configuration.
    void ApplyFontSize();
    void ApplyWrap();
    void UpdateCommandButtons();
    // After New or Open: font, wrap, Send LF, command buttons; focus on the
    // local commands window.
    void RefreshAfterLoad();

    // Buttons and context-menu commands.
    void ClearCommScreen();
    void ClearLocalScreen();
    void NewLine();
    void SendLocalCommands();
    void SendUserCommand(int index);
    // The selected character of the character set: typed into the
    // communications screen (shown, and sent when the port is open) or
    // into the local commands window, as CharSetTarget says.
    void SendCharSetSelection();
    void OnContextCommand(int commandId);

    // Parts of the view.
    CVideoScreen* CommScreen() const { return form_.commScreen; }
    CUserCmdScreen* LocalScreen() const { return form_.localScreen; }
    // The character set list (double-click and the space bar send).
    CCharSet* CharSetList() const { return form_.charSetList; }
    CConnectionPanel* StatusPanel() const { return form_.status; }
    CEditCommands& EditCommands() { return edit_; }
    const CEditCommands& EditCommands() const { return edit_; }
    // 0: the character set sends to the communications screen, 1: into the
    // local commands window.
    int CharSetTarget() const { return charSetTarget_; }

    // A control by id (tests and the dialogs of other windows), and what an
    // indicator shows.
    QWidget* Control(int id) const;
    int LedState(int id) const;
    CConfigRecord* Config() const;
    CLorvexDoc* Document() const { return document_; }

signals:
    // The device went away and the view went off-line.
    void DeviceLost();
    // A short note for the status bar (empty: back to the idle text),
    // shown for `timeoutMs` (0: until the next one).
    void StatusNote(const QString& text, int timeoutMs);
    // The Setup (1003) and Serial Port (1162) buttons: their dialogs answer.
    void SetupRequested();
    void SerialPortRequested();

private:
    void ConnectControls();
    void PlaceFrame();
    void ChooseInstalledPort();
    void CopySettingsToSession();
    void OnReceived(const QByteArray& bytes);
    void OnClosed(CloseReason reason);
    void OnSerialPortCheck();
    void OnWrapText();
    void OnSendLf();
    void OnCharSetTarget(int target);
    void ShowSendLf();

    CLorvexApp* app_ = nullptr;
    CMainFrame* frame_ = nullptr;
    CLorvexDoc* document_ = nullptr;
    CMainForm form_;
    CPortSession session_;
    // Made after the session and so told of its closes before the view.
    CPortWatcher watcher_{session_};
    CEditCommands edit_;
    CSendPath send_;
    CLED_Ctrl leds_;
    CAsciiText ascii_;
    serial::CSP_Support ports_;
    std::vector<uint16_t> displayBuffer_;
    int charSetTarget_ = 0;
    int appliedFontCode_ = -1;
    bool setUp_ = false;
    bool lostNoteShown_ = false;
};

} // namespace velmora::lorvex
