// The About boxes of both programs and the terminal's splash box.
#pragma once

#include "common/ui/ProductInfo.h"

#include <QDialog>
#include <QFont>
#include <QIcon>

class QLabel;
class QPushButton;

namespace velmora::ui {

// Control ids of the three link fields.
struct LinkIds {
    int web;
    int sales;
    int support;
    static constexpr LinkIds Terminal() { return {1081, 1082, 1083}; }
    static constexpr LinkIds SetupUtility() { return {1389, 1390, 1391}; }
};

// Shared by the About and splash boxes: title lines, version lines, links.
class CBoxBase : public QDialog {
    Q_OBJECT
public:
    const ProductInfo& Info() const { return info_; }
    // What a click on a link with this text opens (empty: nothing).
    QUrl LinkTarget(const QString& linkText) const;

public slots:
    // A click on a link: opens the web site or a mail with the subject.
    void OnLinkClicked(const QString& linkText);

protected:
    CBoxBase(const ProductInfo& info, QWidget* parent);
    QLabel* TitleLabel(int id, const QString& text);
    QLabel* TextLabel(int id, const QString& text);
    QLabel* LinkLabel(int id, const QString& address);
    void showEvent(QShowEvent* event) override;

    ProductInfo info_;
    QFont titleFont_;
};

class CAboutDlg : public CBoxBase {
    Q_OBJECT
public:
    static constexpr int IconSize = 32;

    CAboutDlg(const ProductInfo& info, LinkIds links, QWidget* parent = nullptr);
    // The terminal's box and the setup utility's box (which shows the
    // program icon beside the title).
    static CAboutDlg* ForTerminal(QWidget* parent);
    static CAboutDlg* ForSetupUtility(QWidget* parent);

    // Shows `icon` beside the title lines (the label "ProgramIcon").
    void SetProgramIcon(const QIcon& icon);

private:
    QLabel* icon_ = nullptr;
};

// The setup utility's program icon: the application's window icon when it
// has one, else the drawn Keyloom AT picture (a keyboard with a serial plug).
QIcon SetupUtilityIcon();

class CSplash_Dlg : public CBoxBase {
    Q_OBJECT
public:
    explicit CSplash_Dlg(QWidget* parent = nullptr);

protected:
    // A click on the background closes the box as Close does.
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace velmora::ui
