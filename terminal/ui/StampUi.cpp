/*
 * Adds timestamp controls to the communications screen and stores the user's choices with
 * QSettings. The constructor creates the stamp margin, the show, copy and quiet-time actions, and
 * one checkable action per stamp format in a QActionGroup. It then restores the saved format,
 * quiet time and show state, and only after that connects the signals. SetFormat finds an action
 * by the enum's numeric value, so the group must hold the actions in StampFormat order. The
 * context menu reuses these same QAction objects, so a check made in one menu also shows in the
 * other.
 */
#include "terminal/ui/StampUi.h"

#include "terminal/core/CPortSession.h"
#include "terminal/ui/CStampMargin.h"
#include "terminal/ui/CVideoScreen.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>

namespace velmora::lorvex {

StampUi::StampUi(QWidget* frame, QMenu* editMenu, CVideoScreen* screen, CPortSession& session)
    : QObject(frame), screen_(screen), session_(session)
{
    setObjectName(QStringLiteral("StampUi"));
    margin_ = new CStampMargin(screen);

    show_ = new QAction(QStringLiteral("Show Timestamps"), this);
    show_->setObjectName(QStringLiteral("ID_EDIT_SHOW_TIMESTAMPS"));
    show_->setCheckable(true);
    show_->setStatusTip(QStringLiteral("Show the arrival time of each line beside it"));
    copy_ = new QAction(QStringLiteral("Copy with Timestamps"), this);
    copy_->setObjectName(QStringLiteral("ID_EDIT_COPY_TIMESTAMPS"));
    quiet_ = new QAction(QStringLiteral("New Line after Quiet Time..."), this);
    quiet_->setObjectName(QStringLiteral("ID_EDIT_QUIET_NEW_LINE"));
    quiet_->setStatusTip(QStringLiteral("Start a new line when nothing arrived for a time"));
    formats_ = new QActionGroup(this);
    const QStringList names = capture::StampFormatNames();
    for (int i = 0; i < names.size(); ++i) {
        QAction* a = formats_->addAction(names.at(i));
        a->setCheckable(true);
        a->setObjectName(QStringLiteral("Timestamp_") + capture::StampFormatKey(static_cast<capture::StampFormat>(i)));
        // Each lambda captures its index i and casts it back to StampFormat. This works only if
        // StampFormatNames lists the names in enum order.
        connect(a, &QAction::triggered, this, [this, i] { SetFormat(static_cast<capture::StampFormat>(i)); });
    }
    if (editMenu) {
        editMenu->addSeparator();
        editMenu->addAction(show_);
        editMenu->addAction(quiet_);
    }

    QSettings settings;
    // SetFormat and SetQuietBreak write the values they restore back into the settings. A missing
    // quiet key gives 0, which means never.
    SetFormat(capture::StampFormatFromKey(settings.value(QLatin1String(KindKey)).toString()));
    SetQuietBreak(settings.value(QLatin1String(QuietKey), 0).toInt());
    show_->setChecked(settings.value(QLatin1String(ShowKey), false).toBool());
    margin_->SetOpened(session_.OpenedAt());
    // The margin is set by hand here because the toggled handler is connected only below, so the
    // setChecked above did not reach it.
    margin_->SetShown(show_->isChecked());

    connect(show_, &QAction::toggled, this, [this](bool on) {
        margin_->SetShown(on);
        QSettings().setValue(QLatin1String(ShowKey), on);
    });
    connect(copy_, &QAction::triggered, this, &StampUi::CopyWithStamps);
    connect(screen_, &CVideoScreen::ContextMenuPreparing, this, &StampUi::AddToContextMenu);
    // The dialog starts at the screen's current quiet time and accepts 0 to 600000 ms in steps of
    // 10. If the user cancels, ok stays false and nothing changes.
    connect(quiet_, &QAction::triggered, this, [this, frame] {
        bool ok = false;
        const int ms = QInputDialog::getInt(frame, QStringLiteral("New Line after Quiet Time"),
                                            QStringLiteral("Start a new line when nothing arrived for (ms, 0 = never):"),
                                            screen_->QuietBreak(), 0, 600000, 10, &ok);
        if (ok)
            SetQuietBreak(ms);
    });
    // The session's open time is read again on each open, so the margin measures its stamps from
    // the latest opening.
    connect(&session_, &CPortSession::Opened, this, [this] {
        margin_->SetOpened(session_.OpenedAt());
        margin_->update();
    });
}

QList<QAction*> StampUi::FormatActions() const
{
    return formats_->actions();
}

void StampUi::SetFormat(capture::StampFormat format)
{
    // The group is exclusive, so this unchecks the previous format. setChecked does not emit
    // triggered, so the call does not loop back into SetFormat.
    formats_->actions().at(static_cast<int>(format))->setChecked(true);
    margin_->SetFormat(format);
    QSettings().setValue(QLatin1String(KindKey), capture::StampFormatKey(format));
}

void StampUi::SetQuietBreak(int ms)
{
    // Negative input is clamped, for example -5 becomes 0 (never). The label then drops its
    // millisecond suffix.
    ms = std::max(ms, 0);
    screen_->SetQuietBreak(ms);
    // For example, 250 gives "New Line after Quiet Time (250 ms)...".
    quiet_->setText(ms > 0 ? QStringLiteral("New Line after Quiet Time (%1 ms)...").arg(ms)
                           : QStringLiteral("New Line after Quiet Time..."));
    QSettings().setValue(QLatin1String(QuietKey), ms);
}

void StampUi::CopyWithStamps()
{
    // The formatter gets the margin's format and the session's open time, the same inputs the
    // margin uses. The copied stamps therefore match what is shown on screen.
    capture::StampFormatter formatter(margin_->Format());
    formatter.SetOpened(session_.OpenedAt());
    const QString text = screen_->TextWithStamps(formatter);
    // An empty result leaves the clipboard unchanged.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void StampUi::AddToContextMenu(QMenu* menu)
{
    // This runs on every ContextMenuPreparing. It adds the shared actions and a submenu built from
    // formats_, so the check states stay the same across both menus.
    menu->addSeparator();
    menu->addAction(show_);
    menu->addAction(copy_);
    QMenu* formats = menu->addMenu(QStringLiteral("Timestamp Format"));
    formats->setObjectName(QStringLiteral("TimestampFormat"));
    formats->addActions(formats_->actions());
}

} // namespace velmora::lorvex
