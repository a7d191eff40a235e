// "Parameter Setup" (dialog 327): the current command set, the names of
// the five user sets, the labels and commands of the twelve buttons, and
// the screen and printer font sizes. Every edit goes into the dialog's own
// copy of the configuration record; the caller takes the copy on OK only.
#pragma once

#include "terminal/core/CConfigRecord.h"

#include <QDialog>

#include <array>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora::lorvex {

class CSetup_Dlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_SET_FIRST = 2051;       // sets 0 to 9: 2051 to 2060
    static constexpr int IDC_USER_SET_FIRST = 2061;  // sets 10 to 14: 2061 to 2065
    static constexpr int IDC_SET_NAME_FIRST = 7001;  // names of sets 10 to 14
    static constexpr int IDC_COMMANDS_GROUP = 1042;
    static constexpr int IDC_LABEL_FIRST = 5001;     // labels of buttons 1 to 12
    static constexpr int IDC_COMMAND_FIRST = 6001;   // commands of buttons 1 to 12
    static constexpr int IDC_SCREEN_FONT_FIRST = 4007;  // code n: 4000 + n, 7 to 15
    static constexpr int IDC_SCREEN_FONT_LAST = 4015;
    static constexpr int IDC_PRINTER_FONT_FIRST = 1036;  // n points: 1029 + n, 7 to 12
    static constexpr int IDC_PRINTER_FONT_LAST = 1041;
    static constexpr int IDC_HELP = 1080;
    static constexpr int IDC_CLEAR = 1065;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    static constexpr int NameLength = 25;
    static constexpr int LabelLength = 19;
    static constexpr int CommandLength = 60;
    static constexpr int UserSetCount = 5;
    static constexpr int FirstUserSet = 10;

    static const QString Caption;
    static const QString EscapeHint;

    // `customerSetActive`: the command line chose a customer set (set 9),
    // which then is the only preset set the user may choose, and no label
    // or command may change. `help` shows the dialog's help topic.
    CSetup_Dlg(const CConfigRecord& record, bool customerSetActive, std::function<void()> help = {},
               QWidget* parent = nullptr);

    // The copy the dialog edits.
    CConfigRecord Record;

    void OnInitDialog();
    int DoModal();

    // Whether a label or command box of button `button` (0 to 11) may be
    // edited now.
    bool ButtonEditable(int button) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void accept() override;

private:
    void ShowSet(int set);
    int CurrentSet() const;
    void StoreSetName(int index);
    void StoreLabel(int button);
    void StoreCommand(int button);
    // Stores the box that has the focus, as its focus loss would.
    void CommitFocusedBox();
    void OnClear();
    static QString ButtonText(const QString& name);

    bool customerSetActive_;
    bool initialised_ = false;
    std::function<void()> help_;
    QButtonGroup* sets_ = nullptr;
    std::array<QLineEdit*, UserSetCount> names_{};
    QGroupBox* commandsGroup_ = nullptr;
    std::array<QLineEdit*, CConfigRecord::ButtonCount> labels_{};
    std::array<QLineEdit*, CConfigRecord::ButtonCount> commands_{};
    QButtonGroup* screenFont_ = nullptr;
    QButtonGroup* printerFont_ = nullptr;
};

} // namespace velmora::lorvex
