/*
 * Builds the replacement page: a master check, three fixed substitutions and two character pairs,
 * each pair a plain "from" list and a special "to" list. Every handler writes straight into the
 * host document's current parameter block. Handlers whose value gates other controls, and the four
 * lists, re-run EnableReplacePage, which also refreshes the modified indication. LoadReplacePage
 * copies the block into the controls and uses SelectCode for the lists, so loading emits no
 * CodeSelected and writes nothing back.
 */
#include "wedge_setup/ui/pages/CTab_Replace.h"

#include "wedge_setup/core/BlockRules.h"
#include "wedge_setup/core/SetupDocData.h"
#include "wedge_setup/ui/pages/CharList.h"
#include "wedge_setup/ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::keyloom {

CTab_Replace::CTab_Replace(PageHost& host, QWidget* parent) : CTabPage(host, parent)
{
    setObjectName(QString::number(IDD_TAB_REPLACE));

    auto* group = MakeGroup(this, QStringLiteral("Character replacement: "));
    enable_ = MakeCheck(group, IDC_RP_ENABLE, QStringLiteral("Enable character replacement"));
    commaToTab_ = MakeCheck(group, IDC_RP_COMMA_TO_TAB, QStringLiteral("Change all commas to tabs"));
    commaToCr_ = MakeCheck(group, IDC_RP_COMMA_TO_CR, QStringLiteral("Change all commas to carriage returns"));
    crToTab_ = MakeCheck(group, IDC_RP_CR_TO_TAB, QStringLiteral("Change all carriage returns to tabs"));
    pair1_ = MakeCheck(group, IDC_RP_PAIR1_ENABLE, QStringLiteral("Change all"));
    // From lists hold codes 1 to 126. To lists hold BkSp, Tab, CR, Esc and 32 to 126, so a pair
    // can map a character onto a control key.
    pair1From_ = new CCharList(CharListKind::Plain, group);
    pair1From_->setObjectName(QString::number(IDC_RP_PAIR1_FROM));
    pair1ToLabel_ = MakeLabel(group, IDC_RP_PAIR1_TO_LABEL, QStringLiteral("to"));
    pair1To_ = new CCharList(CharListKind::Special, group);
    pair1To_->setObjectName(QString::number(IDC_RP_PAIR1_TO));
    pair2_ = MakeCheck(group, IDC_RP_PAIR2_ENABLE, QStringLiteral("Change all"));
    pair2From_ = new CCharList(CharListKind::Plain, group);
    pair2From_->setObjectName(QString::number(IDC_RP_PAIR2_FROM));
    pair2ToLabel_ = MakeLabel(group, IDC_RP_PAIR2_TO_LABEL, QStringLiteral("to"));
    pair2To_ = new CCharList(CharListKind::Special, group);
    pair2To_->setObjectName(QString::number(IDC_RP_PAIR2_TO));
    pair1ToLabel_->setBuddy(pair1To_);
    pair2ToLabel_->setBuddy(pair2To_);

    auto* grid = new QGridLayout(group);
    // Rows 0 to 3 span five columns. Each pair row places check, from list, "to" label and to list
    // in columns 0 to 3, and column 4 stretches so the fixed-size lists keep their width.
    grid->addWidget(enable_, 0, 0, 1, 5);
    grid->addWidget(commaToTab_, 1, 0, 1, 5);
    grid->addWidget(commaToCr_, 2, 0, 1, 5);
    grid->addWidget(crToTab_, 3, 0, 1, 5);
    grid->addWidget(pair1_, 4, 0);
    grid->addWidget(pair1From_, 4, 1);
    grid->addWidget(pair1ToLabel_, 4, 2);
    grid->addWidget(pair1To_, 4, 3);
    grid->addWidget(pair2_, 5, 0);
    grid->addWidget(pair2From_, 5, 1);
    grid->addWidget(pair2ToLabel_, 5, 2);
    grid->addWidget(pair2To_, 5, 3);
    grid->setColumnStretch(4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
    layout->addWidget(MakeStatusLine());

    connect(enable_, &QCheckBox::toggled, this, [this](bool on) {
        Block().SetReplaceEnabled(on ? 1 : 0);
        EnableReplacePage(true);
    });
    connect(pair1_, &QCheckBox::toggled, this, [this](bool on) {
        Block().SetReplacePair1Enabled(on ? 1 : 0);
        EnableReplacePage(true);
    });
    connect(pair2_, &QCheckBox::toggled, this, [this](bool on) {
        Block().SetReplacePair2Enabled(on ? 1 : 0);
        EnableReplacePage(true);
    });
    // The comma and carriage-return options change only their bytes; the
    // status line catches up with the next refresh.
    connect(commaToTab_, &QCheckBox::toggled, this, [this](bool on) {
        rules::SetCommaToTab(Block(), on);
        // Tab and carriage return for commas exclude each other: checking one clears the other
        // box.
        if (on)
            SetChecked(commaToCr_, false);
    });
    connect(commaToCr_, &QCheckBox::toggled, this, [this](bool on) {
        rules::SetCommaToCr(Block(), on);
        if (on)
            SetChecked(commaToTab_, false);
    });
    // This option gates nothing, so it only writes its byte.
    connect(crToTab_, &QCheckBox::toggled, this, [this](bool on) { Block().SetReplaceCrToTab(on ? 1 : 0); });
    connect(pair1From_, &CCharList::CodeSelected, this, [this](int code) {
        // Every list code is at most 126, so the cast to a byte keeps it whole.
        Block().SetReplacePair1From(static_cast<uint8_t>(code));
        // Re-running EnableReplacePage here brings the host's modified indication up to date.
        EnableReplacePage(true);
    });
    connect(pair2From_, &CCharList::CodeSelected, this, [this](int code) {
        Block().SetReplacePair2From(static_cast<uint8_t>(code));
        EnableReplacePage(true);
    });
    connect(pair1To_, &CCharList::CodeSelected, this, [this](int code) {
        Block().SetReplacePair1To(static_cast<uint8_t>(code));
        EnableReplacePage(true);
    });
    connect(pair2To_, &CCharList::CodeSelected, this, [this](int code) {
        Block().SetReplacePair2To(static_cast<uint8_t>(code));
        EnableReplacePage(true);
    });
}

ParameterBlock& CTab_Replace::Block()
{
    return host_.Document().Parameters();
}

void CTab_Replace::LoadReplacePage()
{
    const ParameterBlock& b = Block();
    // Each box is checked only for a byte of exactly 1.
    SetChecked(enable_, b.ReplaceEnabled() == 1);
    SetChecked(commaToTab_, b.ReplaceCommaToTab() == 1);
    SetChecked(commaToCr_, b.ReplaceCommaToCr() == 1);
    SetChecked(crToTab_, b.ReplaceCrToTab() == 1);
    SetChecked(pair1_, b.ReplacePair1Enabled() == 1);
    SetChecked(pair2_, b.ReplacePair2Enabled() == 1);
    // A stored code with no entry in its list, such as 0 in a from list, leaves the box empty.
    pair1From_->SelectCode(b.ReplacePair1From());
    pair2From_->SelectCode(b.ReplacePair2From());
    pair1To_->SelectCode(b.ReplacePair1To());
    pair2To_->SelectCode(b.ReplacePair2To());
}

void CTab_Replace::EnableReplacePage(bool enabled)
{
    const ParameterBlock& b = Block();
    // The groups the gating works on: the three options with both pair checks, then the widgets of
    // each pair.
    const std::initializer_list<QWidget*> options{commaToTab_, commaToCr_, crToTab_, pair1_, pair2_};
    const std::initializer_list<QWidget*> pair1{pair1From_, pair1ToLabel_, pair1To_};
    const std::initializer_list<QWidget*> pair2{pair2From_, pair2ToLabel_, pair2To_};
    const auto setAll = [](std::initializer_list<QWidget*> widgets, bool on) {
        for (QWidget* w : widgets)
            w->setEnabled(on);
    };
    // Disabled, the whole page is greyed and the modified indication is left untouched.
    if (!enabled) {
        enable_->setEnabled(false);
        setAll(options, false);
        setAll(pair1, false);
        setAll(pair2, false);
        return;
    }
    enable_->setEnabled(true);
    // The options follow any nonzero enable byte. A pair's lists also need that pair's byte to be
    // exactly 1.
    const bool replacing = b.ReplaceEnabled() != 0;
    setAll(options, replacing);
    setAll(pair1, replacing && b.ReplacePair1Enabled() == 1);
    setAll(pair2, replacing && b.ReplacePair2Enabled() == 1);
    host_.UpdateModifiedIndication();
}

} // namespace velmora::keyloom
