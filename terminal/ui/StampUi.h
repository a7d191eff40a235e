// Timestamps on the communications screen: "Show Timestamps" (Edit menu and
// the screen's context menu), "Copy with Timestamps" and the stamp's format
// (context menu), and "New Line after Quiet Time..." (Edit menu). The
// choices are kept in the profile, never in the configuration file.
#pragma once

#include "terminal/capture/CaptureStamps.h"

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace velmora::lorvex {

class CPortSession;
class CStampMargin;
class CVideoScreen;

class StampUi : public QObject {
    Q_OBJECT
public:
    static constexpr const char* ShowKey = "Settings/ShowTimestamps";
    static constexpr const char* KindKey = "Settings/TimestampKind";
    static constexpr const char* QuietKey = "Settings/QuietNewLineMs";

    StampUi(QWidget* frame, QMenu* editMenu, CVideoScreen* screen, CPortSession& session);

    QAction* ShowAction() const { return show_; }
    QAction* CopyAction() const { return copy_; }
    QAction* QuietAction() const { return quiet_; }
    // The format's choices, in the order of StampFormat.
    QList<QAction*> FormatActions() const;
    CStampMargin* Margin() const { return margin_; }

    void SetFormat(capture::StampFormat format);
    // The quiet time after which a new line starts (0: never).
    void SetQuietBreak(int ms);
    // The screen's selection (or all) with stamps, to the clipboard.
    void CopyWithStamps();
    // Adds the context menu's items.
    void AddToContextMenu(QMenu* menu);

private:
    CVideoScreen* screen_;
    CPortSession& session_;
    CStampMargin* margin_;
    QAction* show_;
    QAction* copy_;
    QAction* quiet_;
    QActionGroup* formats_;
};

} // namespace velmora::lorvex
