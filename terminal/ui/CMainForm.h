// The widgets of the main form (dialog 101), built into the view with
// layouts: the screen takes all extra width and height, the command buttons
// share the width, the right-hand panel keeps its width and moves with the
// right edge, the header never moves. Every widget carries its control id
// as objectName. Like a generated form class it only builds and points; the
// view gives the widgets their behaviour.
#pragma once

#include <QFont>
#include <QPixmap>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace velmora::lorvex {

class CCharSet;
class CConnectionPanel;
class CUserCmdScreen;
class CVideoScreen;

struct CMainForm {
    static constexpr int UserCommandCount = 12;

    // Creates the widgets as children of `view` and lays them out.
    explicit CMainForm(QWidget* view);

    QFont titleFont;
    QPixmap logo;
    QLabel* tagline = nullptr;
    QLabel* webLink = nullptr;
    QLabel* logoLabel = nullptr;

    QGroupBox* commGroup = nullptr;
    CVideoScreen* commScreen = nullptr;
    QPushButton* clearComm = nullptr;
    QPushButton* newLine = nullptr;
    QCheckBox* wrapText = nullptr;

    QGroupBox* localGroup = nullptr;
    CUserCmdScreen* localScreen = nullptr;
    QPushButton* clearLocal = nullptr;
    QPushButton* send = nullptr;
    QCheckBox* sendLf = nullptr;

    QGroupBox* userCommandGroup = nullptr;
    std::array<QPushButton*, UserCommandCount> userCommands{};

    CConnectionPanel* status = nullptr;

    QGroupBox* charSetGroup = nullptr;
    CCharSet* charSetList = nullptr;
    QRadioButton* toComm = nullptr;
    QRadioButton* toLocal = nullptr;

    QPushButton* serialPort = nullptr;
    QPushButton* setup = nullptr;

private:
    static QLabel* MakeLed(QWidget* parent, int id);
};

} // namespace velmora::lorvex
