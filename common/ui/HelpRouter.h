// F1 anywhere in the application: in the main window, in an open menu, in a
// modal dialog. One event filter on the application catches the key before
// any widget can take it, asks for the context and shows the help page, so
// dialogs and menus need no help plumbing of their own.
//
// The context is chosen in this order: a "helpContext" property on the
// active modal dialog (or one of its parents), else on the open menu (or
// one of its parents), else the resolver's answer (the main frame's
// HelpContext, which its dialogs and pages set while they are shown).
// NoHelp means F1 does nothing. An open menu is closed before the help
// shows, as the menu would close for any other command.
#pragma once

#include <QObject>

#include <functional>
#include <optional>

namespace velmora::ui {

class HelpRouter : public QObject {
    Q_OBJECT
public:
    static constexpr int NoHelp = 0x0FFFFFFF;
    static constexpr const char* ContextProperty = "helpContext";

    // resolve: the window's current context; show: displays a context.
    HelpRouter(std::function<int()> resolve, std::function<void(int)> show, QObject* parent = nullptr);
    ~HelpRouter() override;

    // The context F1 would show now (NoHelp: nothing).
    int CurrentContext() const;
    // Shows the help for the current context, as F1 does (closing an open
    // menu first).
    void Trigger();

    // Gives a dialog (or any widget) its own help context for F1.
    static void SetContext(QObject* widget, int context);
    // The context set on `object` or the nearest of its parents; nullopt
    // when none has one.
    static std::optional<int> ContextOf(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<int()> resolve_;
    std::function<void(int)> show_;
};

} // namespace velmora::ui
