/*
 * Builds one parsing-group page and wires every control so that an edit writes straight into the
 * document's ParsingBlock for group_. Each edit then calls EnableParsingPage, which greys the
 * dependent controls from the block's flags and asks the host to refresh the modified indication.
 * LoadParsingPage goes the other way and copies block values into the controls. Block() looks the
 * block up through the host on every call, so the page keeps no block of its own. Leaving the page
 * puts a reversed position range in order before every page reloads.
 */
#include "wedge_setup/ui/pages/CTab_Parsing.h"

#include "wedge_setup/core/BlockRules.h"
#include "wedge_setup/core/EntryNotation.h"
#include "wedge_setup/core/SetupDocData.h"
#include "wedge_setup/ui/pages/CharList.h"
#include "wedge_setup/ui/pages/EntryField.h"
#include "wedge_setup/ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::keyloom {

namespace {

// Character counts passed to MakeEdit; the two position fields also pass theirs to
// MakeNumberField.
constexpr int MatchChars = 80;
constexpr int PositionChars = 3;
constexpr int AffixChars = 100;
// The rounding list offers entries for 0 to 9 places, so an entry's index is its number of places.
constexpr int DecimalChoices = 10;

QString DecimalsText(int places)
{
    // Only 1 takes the singular, so entry 0 reads "0 decimal places".
    return places == 1 ? QStringLiteral("1 decimal place") : QStringLiteral("%1 decimal places").arg(places);
}

// The list entry of a stored rounding digit: '1' to '9' pick their entry,
// anything else (the initial 0 too) the first.
int DecimalsEntry(uint8_t digit)
{
    // The stored byte is a digit character, so '4' gives entry 4, "4 decimal places". This is the
    // inverse of the roundDecimals_ handler, which stores '0' + index; a stored '0' also lands on
    // entry 0.
    return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

} // namespace

// group_ must be set before BuildControls, because the titles and the action count depend on it.
// ConnectControls runs last, since it needs the widgets to exist.
CTab_Parsing::CTab_Parsing(PageHost& host, int group, QWidget* parent) : CTabPage(host, parent), group_(group)
{
    setObjectName(QString::number(IDD_TAB_PARSING));
    BuildControls();
    ConnectControls();
}

void CTab_Parsing::BuildControls()
{
    // group_ counts from 0 but titles count from 1, so group_ 2 is titled "Parsing group 3".
    const int number = group_ + 1;
    groupBox_ = MakeGroup(this, QStringLiteral("Parsing group %1: ").arg(number), IDC_PS_GROUP_BOX);
    QWidget* g = groupBox_;
    enable_ = MakeCheck(g, IDC_PS_GROUP_ENABLE, QStringLiteral("Enable parsing group %1").arg(number));

    useMatch_ = MakeCheck(g, IDC_PS_USE_MATCH, QStringLiteral("Use match string"));
    match_ = MakeEdit(g, IDC_PS_MATCH, MatchChars);
    foundLabel_ = MakeLabel(g, IDC_PS_FOUND_LABEL, QStringLiteral("Match Found"));
    foundAction_ = MakeDropList(g, IDC_PS_FOUND_ACTION);
    notFoundLabel_ = MakeLabel(g, IDC_PS_NOT_FOUND_LABEL, QStringLiteral("Match Not Found"));
    notFoundAction_ = MakeDropList(g, IDC_PS_NOT_FOUND_ACTION);
    // Both lists get the same entries in the same order, so a list index is the action value
    // stored in the block. The number of entries depends on the group.
    for (int i = 0; i < ParseActionCount(group_); ++i) {
        foundAction_->addItem(QString::fromLatin1(ParseActions[static_cast<size_t>(i)]));
        notFoundAction_->addItem(QString::fromLatin1(ParseActions[static_cast<size_t>(i)]));
    }
    foundLabel_->setBuddy(foundAction_);
    notFoundLabel_->setBuddy(notFoundAction_);

    usePositions_ = MakeCheck(g, IDC_PS_USE_POSITIONS, QStringLiteral("Use character positions"));
    from_ = MakeEdit(g, IDC_PS_FROM, PositionChars);
    MakeNumberField(from_, PositionChars);
    toLabel_ = MakeLabel(g, IDC_PS_TO_LABEL, QStringLiteral("to"));
    to_ = MakeEdit(g, IDC_PS_TO, PositionChars);
    MakeNumberField(to_, PositionChars);
    toLabel_->setBuddy(to_);
    // Each position field is wide enough for five zeros plus a 12-pixel margin.
    for (QLineEdit* e : {from_, to_})
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);

    firstNumeric_ = MakeCheck(g, IDC_PS_FIRST_NUMERIC, QStringLiteral("Find first numeric field"));
    decimalRequired_ = MakeCheck(g, IDC_PS_DECIMAL_REQUIRED, QStringLiteral("Decimal point required"));
    round_ = MakeCheck(g, IDC_PS_ROUND, QStringLiteral("Round Numeric Value"));
    roundDecimals_ = MakeDropList(g, IDC_PS_ROUND_DECIMALS);
    for (int i = 0; i < DecimalChoices; ++i)
        roundDecimals_->addItem(DecimalsText(i));

    prefix_ = MakeCheck(g, IDC_PS_PREFIX, QStringLiteral("Prefix"));
    prefixText_ = MakeEdit(g, IDC_PS_PREFIX_TEXT, AffixChars);
    prefixExcel_ = MakeCheck(g, IDC_PS_PREFIX_EXCEL, QStringLiteral("Prefix: Excel Date and Time"));
    suffix_ = MakeCheck(g, IDC_PS_SUFFIX, QStringLiteral("Suffix"));
    suffixText_ = MakeEdit(g, IDC_PS_SUFFIX_TEXT, AffixChars);
    suffixExcel_ = MakeCheck(g, IDC_PS_SUFFIX_EXCEL, QStringLiteral("Suffix: Excel Date and Time"));

    addEop_ = MakeCheck(g, IDC_PS_ADD_EOP, QStringLiteral("Add end-of-packet character"));
    // The end-of-packet list is created directly, not by a helper, so its control id is set here
    // by hand.
    eopChar_ = new CCharList(CharListKind::Special, g);
    eopChar_->setObjectName(QString::number(IDC_PS_EOP_CHAR));

    explanation_ = MakeLabel(g, IDC_PS_EXPLANATION, SpecialCharsExplanation(QStringLiteral("Match string, Prefix and Suffix")));
    explanation_->setWordWrap(true);
    help_ = MakeButton(g, IDC_PS_HELP_SPECIAL, QString::fromLatin1(SpecialCharsHelpText));

    // The grid is six columns wide. Full-width rows span all six, and column 3 takes the spare
    // width.
    auto* grid = new QGridLayout(g);
    int row = 0;
    grid->addWidget(enable_, row++, 0, 1, 6);
    grid->addWidget(useMatch_, row, 0);
    grid->addWidget(match_, row++, 1, 1, 5);
    auto* actions = new QHBoxLayout;
    actions->addWidget(foundLabel_);
    actions->addWidget(foundAction_);
    actions->addSpacing(12);
    actions->addWidget(notFoundLabel_);
    actions->addWidget(notFoundAction_);
    actions->addStretch(1);
    grid->addLayout(actions, row++, 1, 1, 5);
    grid->addWidget(usePositions_, row, 0);
    auto* positions = new QHBoxLayout;
    positions->addWidget(from_);
    positions->addWidget(toLabel_);
    positions->addWidget(to_);
    positions->addStretch(1);
    grid->addLayout(positions, row++, 1, 1, 5);
    grid->addWidget(firstNumeric_, row, 0);
    grid->addWidget(decimalRequired_, row++, 1, 1, 5);
    grid->addWidget(round_, row, 0);
    grid->addWidget(roundDecimals_, row++, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(prefix_, row, 0);
    grid->addWidget(prefixText_, row, 1, 1, 3);
    grid->addWidget(prefixExcel_, row++, 4, 1, 2);
    grid->addWidget(suffix_, row, 0);
    grid->addWidget(suffixText_, row, 1, 1, 3);
    grid->addWidget(suffixExcel_, row++, 4, 1, 2);
    grid->addWidget(addEop_, row, 0);
    grid->addWidget(eopChar_, row++, 1, 1, 2, Qt::AlignLeft);
    auto* special = new QHBoxLayout;
    special->addWidget(explanation_, 1);
    special->addWidget(help_, 0, Qt::AlignVCenter);
    grid->addLayout(special, row++, 0, 1, 6);
    grid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox_);
    layout->addStretch(1);
    layout->addWidget(MakeStatusLine());
}

// Every handler follows the same order: store into the block, then call EnableParsingPage(true).
// That call re-greys the controls and also refreshes the status lines through the host.
void CTab_Parsing::ConnectControls()
{
    // Check boxes that only store their byte.
    const std::pair<QCheckBox*, void (ParsingBlock::*)(uint8_t)> plain[] = {
        {enable_, &ParsingBlock::SetGroupEnabled},
        {useMatch_, &ParsingBlock::SetUseMatchString},
        {usePositions_, &ParsingBlock::SetUsePositions},
        {firstNumeric_, &ParsingBlock::SetFindFirstNumeric},
        {decimalRequired_, &ParsingBlock::SetDecimalPointRequired},
        {prefix_, &ParsingBlock::SetPrefixEnabled},
        {suffix_, &ParsingBlock::SetSuffixEnabled},
        {addEop_, &ParsingBlock::SetAddEopChar},
        {prefixExcel_, &ParsingBlock::SetPrefixExcelDateTime},
        {suffixExcel_, &ParsingBlock::SetSuffixExcelDateTime},
    };
    // Each table entry stores 1 or 0 through its member pointer, so a new plain box needs only a
    // new row.
    for (const auto& [box, set] : plain) {
        // An init-capture: clang before 16 refuses to capture a structured
        // binding by name.
        connect(box, &QCheckBox::toggled, this, [this, set = set](bool on) {
            (Block().*set)(on ? 1 : 0);
            EnableParsingPage(true);
        });
    }
    // Rounding is switched through rules::SetRoundEnabled. When it is turned on, the list is
    // reselected from the digit the block holds after the rule has run.
    connect(round_, &QCheckBox::toggled, this, [this](bool on) {
        rules::SetRoundEnabled(Block(), on);
        if (on)
            SetCurrent(roundDecimals_, DecimalsEntry(Block().RoundDecimals()));
        EnableParsingPage(true);
    });
    connect(foundAction_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // currentIndexChanged reports -1 when the list has no current entry, and that must not be
        // stored as an action.
        if (index < 0)
            return;
        Block().SetMatchFoundAction(static_cast<uint8_t>(index));
        EnableParsingPage(true);
    });
    connect(notFoundAction_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        Block().SetMatchNotFoundAction(static_cast<uint8_t>(index));
        EnableParsingPage(true);
    });
    connect(roundDecimals_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        // Index 2 is stored as the character '2', which matches the digits DecimalsEntry reads
        // back.
        Block().SetRoundDecimals(static_cast<uint8_t>('0' + index));
        EnableParsingPage(true);
    });
    connect(eopChar_, &CCharList::CodeSelected, this, [this](int code) {
        // The selected code is narrowed to one byte for the block.
        Block().SetEopChar(static_cast<uint8_t>(code));
        EnableParsingPage(true);
    });
    // One refresh callback serves all five text fields.
    const auto refresh = [this] { EnableParsingPage(true); };
    // Each field gets a function that fetches the block's buffer when it commits, not a span taken
    // now. The match string is limited by CommandStoreMax, and prefix and suffix by AffixStoreMax.
    WireEntryField(match_, [this] { return std::span<uint8_t>(Block().MatchString()); }, CommandStoreMax, refresh);
    WireEntryField(prefixText_, [this] { return std::span<uint8_t>(Block().PrefixText()); }, AffixStoreMax, refresh);
    WireEntryField(suffixText_, [this] { return std::span<uint8_t>(Block().SuffixText()); }, AffixStoreMax, refresh);
    // The typed text goes to the rules functions, which write the position into the block
    // themselves.
    WireNumberField(from_, [this](const QString& text) { return rules::CommitPositionFrom(Block(), text); }, refresh);
    WireNumberField(to_, [this](const QString& text) { return rules::CommitPositionTo(Block(), text); }, refresh);
    connect(help_, &QPushButton::clicked, this, [this] { host_.ShowHelpTopic(HELP_SPECIAL_CHARS); });
}

ParsingBlock& CTab_Parsing::Block()
{
    // The block is fetched through the host each time; nothing is cached on the page.
    return host_.Document().Parsing(group_);
}

void CTab_Parsing::LoadParsingPage()
{
    const ParsingBlock& b = Block();
    const std::pair<QCheckBox*, uint8_t> checks[] = {
        {enable_, b.GroupEnabled()},         {useMatch_, b.UseMatchString()},
        {usePositions_, b.UsePositions()},   {firstNumeric_, b.FindFirstNumeric()},
        {decimalRequired_, b.DecimalPointRequired()}, {round_, b.RoundEnabled()},
        {prefix_, b.PrefixEnabled()},        {prefixExcel_, b.PrefixExcelDateTime()},
        {suffix_, b.SuffixEnabled()},        {suffixExcel_, b.SuffixExcelDateTime()},
        {addEop_, b.AddEopChar()},
    };
    // Only the value 1 checks a box; any other byte shows it unchecked.
    for (const auto& [box, value] : checks)
        SetChecked(box, value == 1);
    ShowEntryField(match_, b.MatchString());
    ShowEntryField(prefixText_, b.PrefixText());
    ShowEntryField(suffixText_, b.SuffixText());
    // Positions are shown as plain decimal numbers.
    from_->setText(QString::number(b.PositionFrom()));
    to_->setText(QString::number(b.PositionTo()));
    // An action the list does not offer (2 or 3 on the last group) shows no
    // entry and stays in the block.
    SetCurrent(foundAction_, b.MatchFoundAction());
    SetCurrent(notFoundAction_, b.MatchNotFoundAction());
    eopChar_->SelectCode(b.EopChar());
    SetCurrent(roundDecimals_, DecimalsEntry(b.RoundDecimals()));
}

void CTab_Parsing::EnableParsingPage(bool enabled)
{
    const ParsingBlock& b = Block();
    // The argument only decides enable_ for a disabled group. Everything else follows the block,
    // so enabling a disabled group with true still greys all but its enable box.
    enable_->setEnabled(enabled);
    const std::initializer_list<QWidget*> always{useMatch_, usePositions_, firstNumeric_, prefix_, prefixExcel_,
                                                 suffix_, suffixExcel_, addEop_, round_, explanation_, help_};
    const std::initializer_list<QWidget*> matching{match_, foundLabel_, foundAction_, notFoundLabel_, notFoundAction_};
    const std::initializer_list<QWidget*> positions{from_, toLabel_, to_};
    const auto setAll = [](std::initializer_list<QWidget*> widgets, bool on) {
        for (QWidget* w : widgets)
            w->setEnabled(on);
    };
    const bool group = b.GroupEnabled() != 0;
    // An enabled group stays editable whatever the view says about the
    // page; a disabled one greys all but its own enable box.
    if (group)
        enable_->setEnabled(true);
    // These depend only on the group flag; the rows below also need their own flag. For example,
    // an enabled group with UseMatchString 0 shows the match box enabled but greys the text and
    // both actions.
    setAll(always, group);
    setAll(matching, group && b.UseMatchString() != 0);
    setAll(positions, group && b.UsePositions() != 0);
    decimalRequired_->setEnabled(group && b.FindFirstNumeric() != 0);
    prefixText_->setEnabled(group && b.PrefixEnabled() != 0);
    suffixText_->setEnabled(group && b.SuffixEnabled() != 0);
    eopChar_->setEnabled(group && b.AddEopChar() != 0);
    roundDecimals_->setEnabled(group && b.RoundEnabled() != 0);
    // Each edit handler ends here, so every change also rewrites the status lines.
    host_.UpdateModifiedIndication();
}

void CTab_Parsing::PageHidden()
{
    // The focus is taken first so a focused field commits its text into the block. The swap then
    // sees the final values, and the reload runs last so every page shows the swapped range.
    TakeFocus();
    rules::SwapPositionsIfReversed(Block());
    host_.ReloadAllPages();
}

} // namespace velmora::keyloom
