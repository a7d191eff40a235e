/*
 * Builds the Parameter Setup dialog, in which every edit goes into Record, the dialog's own copy
 * of the configuration. Choosing a command set radio button runs ShowSet, which makes that set
 * Record's current set and loads its twelve labels and commands. The event filter stores each set
 * name, label and command box into Record when the box loses focus, and focusing a user set's name
 * box selects that set. OnInitDialog must run before the dialog is shown, and DoModal does this.
 * accept stores the box that still has focus, then the two font sizes.
 */
#include "terminal/ui/CSetup_Dlg.h"

#include "terminal/ui/ControlIds.h"

#include "common/ui/Captions.h"
#include "common/ui/DialogPlacement.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora::lorvex {

const QString CSetup_Dlg::Caption = QStringLiteral("Parameter Setup");
const QString CSetup_Dlg::EscapeHint = QStringLiteral(
    "For control and extended characters use the \\x00 hex format.    Examples:  Carriage return = \\x0d    Escape = \\x1b");

namespace {

// The reserved sets' buttons are disabled in the dialog's design.
bool ReservedButton(int id)
{
    // By the header's numbering these are the buttons of sets 3, 4, 7, 8 and 9. Set 9's button is
    // re-enabled in OnInitDialog when a customer set is active.
    return id == 2054 || id == 2055 || id == 2058 || id == 2059 || id == 2060;
}

template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(IdName(id));
    return widget;
}

} // namespace

CSetup_Dlg::CSetup_Dlg(const CConfigRecord& record, bool customerSetActive, std::function<void()> help, QWidget* parent)
    : QDialog(parent), Record(record), customerSetActive_(customerSetActive), help_(std::move(help))
{
    setObjectName(IdName(IDD_SETUP));
    setWindowTitle(Caption);
    auto* outer = new QVBoxLayout(this);

    // Command sets: the ten preset and reserved sets, the five user sets
    // with their name boxes.
    auto* setsBox = new QGroupBox(QStringLiteral("Command sets for Velmora products or user defined: "), this);
    auto* setsLayout = new QGridLayout(setsBox);
    sets_ = new QButtonGroup(this);
    // Preset sets 0 to 9 fill two columns of five: row set % 5, column set / 5. For example, set 7
    // goes to row 2, column 1. Their text is set later, in OnInitDialog. Set 10's id,
    // IDC_SET_FIRST + 10, equals IDC_USER_SET_FIRST, which the event filter relies on.
    for (int set = 0; set < CConfigRecord::SetCount; ++set) {
        const int id = IDC_SET_FIRST + set;
        auto* radio = Named(new QRadioButton(setsBox), id);
        sets_->addButton(radio, id);
        if (set < FirstUserSet) {
            radio->setEnabled(!ReservedButton(id));
            setsLayout->addWidget(radio, set % 5, set / 5);
        } else {
            const int index = set - FirstUserSet;
            auto* name = Named(new QLineEdit(setsBox), IDC_SET_NAME_FIRST + index);
            name->setMaxLength(NameLength);
            // The filter checks this user set's radio button when the name box gains focus and
            // stores the name when it loses focus.
            name->installEventFilter(this);
            names_[static_cast<size_t>(index)] = name;
            auto* row = new QHBoxLayout;
            row->addWidget(radio);
            row->addWidget(name, 1);
            setsLayout->addLayout(row, index, 2);
        }
    }
    setsLayout->setColumnStretch(2, 1);
    outer->addWidget(setsBox);

    // The twelve buttons of the shown set.
    commandsGroup_ = Named(new QGroupBox(QStringLiteral("User commands: "), this), IDC_COMMANDS_GROUP);
    auto* grid = new QGridLayout(commandsGroup_);
    const QString headings[] = {QStringLiteral("Row 1 Button Labels"), QStringLiteral("Row 1 Commands"),
                                QStringLiteral("Row 2 Button Labels"), QStringLiteral("Row 2 Commands")};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(headings[c], commandsGroup_), 0, c);
    // Row 0 holds the headings. Buttons 0 to 5 take columns 0 and 1, and buttons 6 to 11 take
    // columns 2 and 3, in row 1 + b % 6. For example, button 8 goes to row 3, columns 2 and 3.
    for (int b = 0; b < CConfigRecord::ButtonCount; ++b) {
        auto* label = Named(new QLineEdit(commandsGroup_), IDC_LABEL_FIRST + b);
        label->setMaxLength(LabelLength);
        // Label and command boxes are stored only when they lose focus, or by CommitFocusedBox on
        // OK.
        label->installEventFilter(this);
        labels_[static_cast<size_t>(b)] = label;
        auto* command = Named(new QLineEdit(commandsGroup_), IDC_COMMAND_FIRST + b);
        command->setMaxLength(CommandLength);
        command->setMinimumWidth(220);
        command->installEventFilter(this);
        commands_[static_cast<size_t>(b)] = command;
        const int column = b < 6 ? 0 : 2;
        grid->addWidget(label, 1 + b % 6, column);
        grid->addWidget(command, 1 + b % 6, column + 1);
    }
    // Command columns get twice the extra width of label columns.
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    outer->addWidget(commandsGroup_);
    outer->addWidget(new QLabel(EscapeHint, this));

    // Font sizes and the buttons.
    auto* bottom = new QHBoxLayout;
    auto* screenBox = new QGroupBox(QStringLiteral("Screen font size: "), this);
    auto* screenLayout = new QGridLayout(screenBox);
    screenFont_ = new QButtonGroup(this);
    const QString screenTexts[] = {QStringLiteral("7 Point"),  QStringLiteral("8 Point"),  QStringLiteral("9 Point"),
                                   QStringLiteral("10 Pt (default)"), QStringLiteral("11 Point"), QStringLiteral("12 Point"),
                                   QStringLiteral("25 Point"), QStringLiteral("40 Point"), QStringLiteral("60 Point")};
    // Screen sizes get ids 4007 to 4015 and printer sizes ids 1036 to 1041, laid out in columns of
    // three. OnInitDialog and accept convert between these ids and the record's values with the
    // offsets 4000 and 1029.
    for (int i = 0; i < 9; ++i) {
        auto* radio = Named(new QRadioButton(screenTexts[i], screenBox), IDC_SCREEN_FONT_FIRST + i);
        screenFont_->addButton(radio, IDC_SCREEN_FONT_FIRST + i);
        screenLayout->addWidget(radio, i % 3, i / 3);
    }
    bottom->addWidget(screenBox);
    auto* printerBox = new QGroupBox(QStringLiteral("Printer font size: "), this);
    auto* printerLayout = new QGridLayout(printerBox);
    printerFont_ = new QButtonGroup(this);
    const QString printerTexts[] = {QStringLiteral("7 Point"),  QStringLiteral("8 Point"),  QStringLiteral("9 Pt (default)"),
                                    QStringLiteral("10 Point"), QStringLiteral("11 Point"), QStringLiteral("12 Point")};
    for (int i = 0; i < 6; ++i) {
        auto* radio = Named(new QRadioButton(printerTexts[i], printerBox), IDC_PRINTER_FONT_FIRST + i);
        printerFont_->addButton(radio, IDC_PRINTER_FONT_FIRST + i);
        printerLayout->addWidget(radio, i % 3, i / 3);
    }
    bottom->addWidget(printerBox);
    auto* buttons = new QGridLayout;
    auto* helpButton = Named(new QPushButton(QStringLiteral("Help"), this), IDC_HELP);
    auto* clear = Named(new QPushButton(QStringLiteral("Clear"), this), IDC_CLEAR);
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), IDOK);
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    ok->setDefault(true);
    buttons->addWidget(ok, 0, 0);
    buttons->addWidget(cancel, 0, 1);
    buttons->addWidget(clear, 1, 0);
    buttons->addWidget(helpButton, 1, 1);
    bottom->addStretch(1);
    bottom->addLayout(buttons);
    outer->addLayout(bottom);

    // idToggled fires for both the button being unchecked and the one being checked, so only the
    // checked one runs ShowSet. Before OnInitDialog is finished nothing is loaded, and
    // OnInitDialog calls ShowSet itself.
    connect(sets_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked && initialised_)
            ShowSet(CurrentSet());
    });
    connect(helpButton, &QPushButton::clicked, this, [this] {
        // An empty help function makes the Help button do nothing.
        if (help_)
            help_();
    });
    connect(clear, &QPushButton::clicked, this, &CSetup_Dlg::OnClear);
    connect(ok, &QPushButton::clicked, this, &CSetup_Dlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSetup_Dlg::reject);
}

QString CSetup_Dlg::ButtonText(const QString& name)
{
    // A set name is shown as it is: "&" is no mnemonic here.
    return ui::LiteralCaption(name);
}

void CSetup_Dlg::OnInitDialog()
{
    // A second call would reload the boxes from Record, so once it has run, further calls do
    // nothing.
    if (initialised_)
        return;
    for (int set = 0; set < FirstUserSet; ++set)
        sets_->button(IDC_SET_FIRST + set)->setText(ButtonText(Record.CommandSetName(set)));
    for (int i = 0; i < UserSetCount; ++i)
        names_[static_cast<size_t>(i)]->setText(Record.CommandSetName(FirstUserSet + i));

    // An invalid current set falls back to set 0. It is written back because ButtonEditable,
    // StoreLabel and the other Store methods read Record.CurrentSet.
    const int current = CConfigRecord::ValidSet(Record.CurrentSet()) ? Record.CurrentSet() : 0;
    Record.SetCurrentSet(static_cast<uint8_t>(current));
    // initialised_ is still false here, so this check does not trigger ShowSet.
    sets_->button(IDC_SET_FIRST + current)->setChecked(true);

    // With a customer set, set 9's button is enabled despite being reserved, and sets 0 to 8 are
    // disabled. User sets stay selectable, but ButtonEditable keeps every box read-only.
    if (customerSetActive_) {
        sets_->button(IDC_SET_FIRST + 9)->setEnabled(true);
        for (int set = 0; set < 9; ++set)
            sets_->button(IDC_SET_FIRST + set)->setEnabled(false);
    }

    // Sizes a damaged file may hold fall back to the defaults.
    if (Record.ScreenFontCode() < 7 || Record.ScreenFontCode() > 15)
        Record.SetScreenFontCode(10);
    // For example, code 10 selects the button with id 4010.
    screenFont_->button(4000 + Record.ScreenFontCode())->setChecked(true);
    if (Record.PrinterFontSize() < 7 || Record.PrinterFontSize() > 12)
        Record.SetPrinterFontSize(9);
    // For example, 9 points selects the button with id 1038.
    printerFont_->button(1029 + Record.PrinterFontSize())->setChecked(true);

    // Set only now, so that set changes made by the user from here on reload the boxes.
    initialised_ = true;
    ShowSet(current);
}

int CSetup_Dlg::DoModal()
{
    OnInitDialog();
    adjustSize();
    ui::PlaceDialog(this);
    return exec();
}

int CSetup_Dlg::CurrentSet() const
{
    const int id = sets_->checkedId();
    // With no set button checked, checkedId() is -1, which gives set 0.
    return id >= IDC_SET_FIRST ? id - IDC_SET_FIRST : 0;
}

bool CSetup_Dlg::ButtonEditable(int button) const
{
    // This reads the record's current set, not the radio buttons, so it answers for the set
    // ShowSet last loaded. No box is editable in set 9, none while a customer set is active, and
    // none whose button ButtonFree reports as 0.
    const int set = Record.CurrentSet();
    return !customerSetActive_ && set != 9 && Record.ButtonFree(set, button) != 0;
}

void CSetup_Dlg::ShowSet(int set)
{
    // The current set must be recorded before the loop, because ButtonEditable reads it.
    Record.SetCurrentSet(static_cast<uint8_t>(set));
    commandsGroup_->setTitle(ButtonText(Record.CommandSetName(set) + QStringLiteral(": ")));
    for (int b = 0; b < CConfigRecord::ButtonCount; ++b) {
        QLineEdit* label = labels_[static_cast<size_t>(b)];
        QLineEdit* command = commands_[static_cast<size_t>(b)];
        label->setText(Record.ButtonLabel(set, b));
        command->setText(Record.ButtonCommand(set, b));
        // Puts the cursor at the start, so a long label or command shows from its beginning.
        label->setCursorPosition(0);
        command->setCursorPosition(0);
        const bool editable = ButtonEditable(b);
        // Boxes are made read-only rather than disabled. StoreLabel and StoreCommand skip
        // read-only boxes, so preset buttons are never rewritten.
        label->setReadOnly(!editable);
        command->setReadOnly(!editable);
    }
}

void CSetup_Dlg::StoreSetName(int index)
{
    // Focusing a name box checked its set's radio button, and that ran ShowSet. So at focus loss
    // the current set should be the box's set.
    const int set = Record.CurrentSet();
    QLineEdit* box = names_[static_cast<size_t>(index)];
    // Only the set the box names is renamed (the box's focus made it the
    // current one).
    if (set == FirstUserSet + index) {
        const QString name = box->text().trimmed();
        if (!name.isEmpty()) {
            // The name is trimmed and cut to NameLength. An empty result leaves the stored name
            // unchanged.
            Record.SetCommandSetName(set, name.left(NameLength));
            commandsGroup_->setTitle(ButtonText(Record.CommandSetName(set) + QStringLiteral(": ")));
        }
    }
    // A blank entry brings the stored name back.
    box->setText(Record.CommandSetName(FirstUserSet + index));
}

void CSetup_Dlg::StoreLabel(int button)
{
    QLineEdit* box = labels_[static_cast<size_t>(button)];
    // Read-only boxes belong to preset or locked buttons and are never stored.
    if (box->isReadOnly())
        return;
    const QString label = box->text().trimmed();
    box->setText(label);
    // The label is stored for Record's current set, the set ShowSet last loaded. The trimmed text
    // is also put back into the box.
    Record.SetButtonLabel(Record.CurrentSet(), button, label.left(LabelLength));
}

void CSetup_Dlg::StoreCommand(int button)
{
    QLineEdit* box = commands_[static_cast<size_t>(button)];
    if (box->isReadOnly())
        return;
    // Stored as typed: blanks and \x escapes stay as text.
    Record.SetButtonCommand(Record.CurrentSet(), button, box->text().left(CommandLength));
}

bool CSetup_Dlg::eventFilter(QObject* watched, QEvent* event)
{
    // Every object this dialog filters is a name, label or command box, so only focus changes
    // matter.
    const bool in = event->type() == QEvent::FocusIn;
    const bool out = event->type() == QEvent::FocusOut;
    if (in || out) {
        for (int i = 0; i < UserSetCount; ++i) {
            if (watched != names_[static_cast<size_t>(i)])
                continue;
            // Checking the radio button runs ShowSet for this user set, so the name box's focus
            // makes it the current set.
            if (in)
                sets_->button(IDC_USER_SET_FIRST + i)->setChecked(true);
            else
                StoreSetName(i);
        }
        if (out) {
            for (int b = 0; b < CConfigRecord::ButtonCount; ++b) {
                if (watched == labels_[static_cast<size_t>(b)])
                    StoreLabel(b);
                else if (watched == commands_[static_cast<size_t>(b)])
                    StoreCommand(b);
            }
        }
    }
    // The event always passes on to the base class.
    return QDialog::eventFilter(watched, event);
}

void CSetup_Dlg::CommitFocusedBox()
{
    // This matches what a focus loss would store. It is needed because closing with OK or Enter
    // does not first take focus away from the box.
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; i < UserSetCount; ++i)
        if (focus == names_[static_cast<size_t>(i)])
            StoreSetName(i);
    for (int b = 0; b < CConfigRecord::ButtonCount; ++b) {
        if (focus == labels_[static_cast<size_t>(b)])
            StoreLabel(b);
        else if (focus == commands_[static_cast<size_t>(b)])
            StoreCommand(b);
    }
}

void CSetup_Dlg::OnClear()
{
    const int set = Record.CurrentSet();
    // The question names the current set and defaults to No, so pressing Enter does not clear
    // anything.
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                    QStringLiteral("Do you really want to clear all of the user defined button labels & commands for %1?     ")
                        .arg(Record.CommandSetName(set)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("ClearQuestion"));
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;
    for (int b = 0; b < CConfigRecord::ButtonCount; ++b) {
        // Only buttons that ButtonFree reports as free are emptied, both in Record and in the
        // boxes. Preset buttons keep their label and command.
        if (Record.ButtonFree(set, b) == 0)
            continue;  // preset buttons stay
        Record.SetButtonLabel(set, b, QString());
        Record.SetButtonCommand(set, b, QString());
        labels_[static_cast<size_t>(b)]->clear();
        commands_[static_cast<size_t>(b)]->clear();
    }
}

void CSetup_Dlg::accept()
{
    // Enter in a box closes the dialog without the box losing the focus
    // first: what it holds is stored all the same.
    CommitFocusedBox();
    // The checked ids go back to record values. For example, id 4010 gives screen code 10 and id
    // 1038 gives 9 printer points. OnInitDialog always checks one button in each group.
    Record.SetScreenFontCode(static_cast<uint16_t>(screenFont_->checkedId() - 4000));
    Record.SetPrinterFontSize(static_cast<uint16_t>(printerFont_->checkedId() - 1029));
    QDialog::accept();
}

} // namespace velmora::lorvex
