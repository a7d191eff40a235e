// A parsing group page: match string with its two actions, character
// positions, first numeric field and rounding, prefix and suffix, and an
// end-of-packet character. One class for the three groups; the thin
// subclasses only fix the group index, so the view creates them by type.
#pragma once

#include "wedge_setup/ui/pages/CTabPage.h"
#include "wedge_setup/ui/pages/PageIds.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::keyloom {

class CCharList;
struct ParsingBlock;

class CTab_Parsing : public CTabPage {
    Q_OBJECT
public:
    CTab_Parsing(PageHost& host, int group, QWidget* parent = nullptr);

    void LoadPage() override { LoadParsingPage(); }
    void EnablePage(bool flag) override { EnableParsingPage(flag); }
    int HelpContext() const override { return HELP_PARSING; }

    void LoadParsingPage();
    void EnableParsingPage(bool enabled);

    // 0, 1 or 2.
    int Group() const { return group_; }

protected:
    // Leaving the page puts a reversed position range in order first.
    void PageHidden() override;

private:
    ParsingBlock& Block();
    void BuildControls();
    void ConnectControls();

    const int group_;
    QGroupBox* groupBox_ = nullptr;
    QCheckBox* enable_ = nullptr;
    QCheckBox* useMatch_ = nullptr;
    QLineEdit* match_ = nullptr;
    QLabel* foundLabel_ = nullptr;
    QComboBox* foundAction_ = nullptr;
    QLabel* notFoundLabel_ = nullptr;
    QComboBox* notFoundAction_ = nullptr;
    QCheckBox* usePositions_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLabel* toLabel_ = nullptr;
    QLineEdit* to_ = nullptr;
    QCheckBox* firstNumeric_ = nullptr;
    QCheckBox* decimalRequired_ = nullptr;
    QCheckBox* round_ = nullptr;
    QComboBox* roundDecimals_ = nullptr;
    QCheckBox* prefix_ = nullptr;
    QLineEdit* prefixText_ = nullptr;
    QCheckBox* prefixExcel_ = nullptr;
    QCheckBox* suffix_ = nullptr;
    QLineEdit* suffixText_ = nullptr;
    QCheckBox* suffixExcel_ = nullptr;
    QCheckBox* addEop_ = nullptr;
    CCharList* eopChar_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* help_ = nullptr;
};

class CTab_Parsing_1 : public CTab_Parsing {
    Q_OBJECT
public:
    explicit CTab_Parsing_1(PageHost& host, QWidget* parent = nullptr) : CTab_Parsing(host, 0, parent) {}
};

class CTab_Parsing_2 : public CTab_Parsing {
    Q_OBJECT
public:
    explicit CTab_Parsing_2(PageHost& host, QWidget* parent = nullptr) : CTab_Parsing(host, 1, parent) {}
};

class CTab_Parsing_3 : public CTab_Parsing {
    Q_OBJECT
public:
    explicit CTab_Parsing_3(PageHost& host, QWidget* parent = nullptr) : CTab_Parsing(host, 2, parent) {}
};

} // namespace velmora::keyloom
