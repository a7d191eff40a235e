/*
 * Builds the removal page and keeps it in step with the host document's current parameter block.
 * Seven check boxes come from one table of setter and getter pointers. Each toggle writes its byte
 * and re-runs EnableRemovePage, which greys what the block's flags rule out and refreshes the
 * modified indication. Selection changes in the list go through rules::ApplyRemoveSelection, which
 * may hand back entries to deselect. Whenever the page changes the selection itself it sets
 * applying_ first, so those changes never reach the rules.
 */
#include "wedge_setup/ui/pages/CTab_Remove.h"

#include "wedge_setup/core/BlockRules.h"
#include "wedge_setup/core/EntryNotation.h"
#include "wedge_setup/core/SetupDocData.h"
#include "wedge_setup/ui/pages/CharList.h"
#include "wedge_setup/ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace velmora::keyloom {

namespace {

// One check box row: its control id, its caption, and the block's setter and getter for its byte.
// The constructor and LoadRemovePage loop over this table instead of naming seven members.
struct ClassCheck {
    int id;
    const char* text;
    void (ParameterBlock::*set)(uint8_t);
    uint8_t (ParameterBlock::*get)() const;
};

// In the order of the page's check boxes (the members' order).
constexpr std::array<ClassCheck, 7> ClassChecks{{
    {IDC_RM_ENABLE, "Enable character removal", &ParameterBlock::SetRemoveEnabled, &ParameterBlock::RemoveEnabled},
    {IDC_RM_CONTROL, "All control (Bksp, Tab, CR, Esc)", &ParameterBlock::SetRemoveControl, &ParameterBlock::RemoveControl},
    {IDC_RM_ALPHA, "All alpha (a to z, A to Z)", &ParameterBlock::SetRemoveAlpha, &ParameterBlock::RemoveAlpha},
    {IDC_RM_NUMERIC, "All numeric (0 to 9, decimal, minus, plus)", &ParameterBlock::SetRemoveNumeric,
     &ParameterBlock::RemoveNumeric},
    {IDC_RM_NON_NUMERIC, "All non-numeric", &ParameterBlock::SetRemoveNonNumeric, &ParameterBlock::RemoveNonNumeric},
    {IDC_RM_EXTENDED, "All extended (ASCII 127 and larger)", &ParameterBlock::SetRemoveExtended,
     &ParameterBlock::RemoveExtended},
    {IDC_RM_SPECIFIC, "Specific characters", &ParameterBlock::SetRemoveSpecific, &ParameterBlock::RemoveSpecific},
}};
// Index of the master check. Row 0 spans two columns, and the other six boxes are enabled only
// while RemoveEnabled is 1.
constexpr size_t EnableCheck = 0;
// Index of the Specific characters row, the box that also gates the list, the count and Clear.
// OnClear returns focus to it.
constexpr size_t SpecificCheck = 6;

QString CountText(int count)
{
    return QStringLiteral("Num selected = %1").arg(count);
}

} // namespace

CTab_Remove::CTab_Remove(PageHost& host, QWidget* parent) : CTabPage(host, parent)
{
    setObjectName(QString::number(IDD_TAB_REMOVE));

    auto* group = MakeGroup(this, QStringLiteral("Character removal: "));
    for (size_t i = 0; i < ClassChecks.size(); ++i) {
        checks_[i] = MakeCheck(group, ClassChecks[i].id, QString::fromLatin1(ClassChecks[i].text));
        const auto set = ClassChecks[i].set;
        // The setter pointer is copied into each lambda, so each box writes only its own byte, 1
        // or 0. Re-running EnableRemovePage then applies the new gating at once.
        connect(checks_[i], &QCheckBox::toggled, this, [this, set](bool on) {
            (Block().*set)(on ? 1 : 0);
            EnableRemovePage(true);
        });
    }
    limitLabel_ = MakeLabel(group, IDC_RM_LIMIT_LABEL, QStringLiteral("You can select up to %1 characters.").arg(MaxSpecific));
    countLabel_ = MakeLabel(group, IDC_RM_COUNT_LABEL, CountText(0));

    list_ = new QListWidget(group);
    list_->setObjectName(QString::number(IDC_RM_LIST));
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    // RemoveListUnits places the decimal and hex columns at 35 and 56 dialog units, not at the
    // drop-down lists' period widths.
    list_->setItemDelegate(new CharItemDelegate(CharItemDelegate::Stops::RemoveListUnits, list_));
    list_->setUniformItemSizes(true);
    const CAsciiText ascii;
    // Entry i holds PlainListCode(i). The delegate draws its text, and the code is kept in
    // CharCodeRole.
    for (int i = 0; i < PlainListCount; ++i) {
        const int code = PlainListCode(i);
        auto* item = new QListWidgetItem(ascii.CharListText(code), list_);
        item->setData(CharCodeRole, code);
    }
    limitLabel_->setBuddy(list_);
    // As wide as the three columns and the scroll bar, no wider.
    QStyleOptionViewItem option;
    option.initFrom(list_);
    // The delegate's size hint ignores the index, so an invalid one yields the common entry width:
    // inset, second tab stop, the hex text and inset again.
    list_->setFixedWidth(list_->itemDelegate()->sizeHint(option, QModelIndex()).width() +
                         list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * list_->frameWidth() + 4);
    clear_ = MakeButton(group, IDC_RM_CLEAR, QStringLiteral("Clear"));

    auto* grid = new QGridLayout(group);
    grid->addWidget(checks_[EnableCheck], 0, 0, 1, 2);
    for (size_t i = 1; i < checks_.size(); ++i)
        grid->addWidget(checks_[i], static_cast<int>(i), 0);
    grid->addWidget(limitLabel_, 1, 1, 1, 2);
    grid->addWidget(countLabel_, 2, 1, 1, 2);
    grid->addWidget(list_, 3, 1, 5, 1);
    grid->addWidget(clear_, 7, 2, Qt::AlignBottom);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addWidget(MakeStatusLine());

    connect(list_, &QListWidget::itemSelectionChanged, this, &CTab_Remove::OnSelectionChanged);
    connect(clear_, &QPushButton::clicked, this, &CTab_Remove::OnClear);
}

ParameterBlock& CTab_Remove::Block()
{
    return host_.Document().Parameters();
}

void CTab_Remove::ShowCount()
{
    // The count comes from the block's RemoveCount, not from the list, so it shows what the rules
    // stored.
    countLabel_->setText(CountText(Block().RemoveCount()));
}

void CTab_Remove::LoadRemovePage()
{
    const ParameterBlock& b = Block();
    for (size_t i = 0; i < ClassChecks.size(); ++i)
        SetChecked(checks_[i], (b.*ClassChecks[i].get)() == 1);
    ShowCount();
    // Set before clearing, so OnSelectionChanged ignores each selection change below and the block
    // is not rewritten while it is read.
    applying_ = true;
    list_->clearSelection();
    const auto codes = b.RemoveChars();
    // Only as many codes as both RemoveCount and the stored array allow. For example, a count of 5
    // selects the first 5 codes; a code with no list entry is skipped.
    const int count = std::min<int>(b.RemoveCount(), static_cast<int>(codes.size()));
    for (int i = 0; i < count; ++i) {
        const int entry = PlainListEntry(codes[static_cast<size_t>(i)]);
        if (entry >= 0)
            list_->item(entry)->setSelected(true);
    }
    applying_ = false;
}

void CTab_Remove::EnableRemovePage(bool enabled)
{
    const ParameterBlock& b = Block();
    if (!enabled) {
        for (QCheckBox* check : checks_)
            check->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{clear_, list_, limitLabel_, countLabel_})
            w->setEnabled(false);
        return;
    }
    checks_[EnableCheck]->setEnabled(true);
    const bool removing = b.RemoveEnabled() == 1;
    for (size_t i = 1; i < checks_.size(); ++i)
        checks_[i]->setEnabled(removing);
    // The list, both labels and Clear need removal on and Specific characters checked.
    const bool specific = removing && b.RemoveSpecific() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{list_, limitLabel_, countLabel_, clear_})
        w->setEnabled(specific);
    host_.UpdateModifiedIndication();
}

void CTab_Remove::OnSelectionChanged()
{
    if (applying_)
        return;
    std::vector<int> selected;
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->isSelected())
            selected.push_back(i);
    }
    // Selected rows are passed in ascending order together with the current row. The rules update
    // the block and return the entries the list must drop.
    const std::vector<int> deselect = rules::ApplyRemoveSelection(Block(), selected, list_->currentRow());
    if (!deselect.empty()) {
        // Entries past the twentieth: the list never keeps more than the
        // block stores, whether one click or a drag or select-all added them.
        QItemSelection extra;
        for (int entry : deselect) {
            const QModelIndex index = list_->model()->index(entry, 0);
            extra.select(index, index);
        }
        // The deselection is made in one call under the guard, so it raises no second pass through
        // the rules.
        applying_ = true;
        list_->selectionModel()->select(extra, QItemSelectionModel::Deselect);
        applying_ = false;
    }
    ShowCount();
    EnableRemovePage(true);
}

void CTab_Remove::OnClear()
{
    applying_ = true;
    // Cleared under the guard so no per-item change reaches the rules; the block is then cleared
    // in one step.
    list_->clearSelection();
    applying_ = false;
    rules::ClearRemoveSelection(Block());
    ShowCount();
    checks_[SpecificCheck]->setFocus(Qt::OtherFocusReason);
    EnableRemovePage(true);
}

} // namespace velmora::keyloom
