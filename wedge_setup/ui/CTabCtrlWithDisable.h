// The setup view's tab control: fixed-size tabs whose captions it draws
// itself, the selected one bold in dark red, a disabled one grey. Disabled
// tabs stay visible but cannot be selected by click or keyboard (the tab
// bar's own disabled tabs), and it keeps its own copy of the disabled flags
// for drawing.
#pragma once

#include <QTabBar>
#include <QTabWidget>

#include <array>

namespace velmora::keyloom {

class CTabBarWithDisable : public QTabBar {
    Q_OBJECT
public:
    explicit CTabBarWithDisable(QWidget* parent = nullptr);

    // The caption font: "MS Shell Dlg" 10 points (a sans-serif stand-in).
    QFont CaptionFont(bool bold) const;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
};

class CTabCtrlWithDisable : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int TabCount = 7;

    explicit CTabCtrlWithDisable(QWidget* parent = nullptr);

    // Stores the flag and repaints the strip.
    void SetTabDisabled(int index, int flag);
    int TabDisabled(int index) const;
    CTabBarWithDisable* Bar() const { return bar_; }

private:
    CTabBarWithDisable* bar_;
    std::array<int, TabCount> disabled_{};
};

} // namespace velmora::keyloom
