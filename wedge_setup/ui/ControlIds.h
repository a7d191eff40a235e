// Control, dialog and command ids of the setup utility's window, Home tab and
// device dialogs. Every widget carries its id as objectName, so tests find
// controls by number. The same number names different controls in different
// dialogs, hence one enum per dialog. The other pages' ids are in
// pages/PageIds.h.
#pragma once

#include <QString>

namespace velmora::keyloom {

// The objectName of a control with this id.
inline QString IdName(int id) { return QString::number(id); }

// Dialog templates.
enum DialogId {
    IDD_ABOUTBOX = 100,
    IDD_TAB_HOME = 130,
    IDD_INFO = 198,
    IDD_INPUT_SP_PARAM = 199,
};

// The view's tab control.
enum ViewControlId {
    IDC_TAB_CTRL = 1111,
};

// Home tab (dialog 130).
enum HomeControlId {
    IDC_CONNECTION_GROUP = 1421,
    IDC_FIND = 1001,
    IDC_DISCONNECT = 1070,
    IDC_INFORMATION = 1002,
    IDC_SET_DEFAULTS = 1069,
    IDC_SEND_SETUP = 1068,
    IDC_HOME_STATUS = 1095,
    IDC_INPUT_GROUP = 1096,
    IDC_INPUT_SETTINGS = 1067,
    IDC_AUTO_BAUD_TEXT = 1119,
    IDC_SET_PARAMETERS = 1004,
    IDC_EOP_GROUP = 1097,
    IDC_SEND_IMMEDIATELY = 1005,
    IDC_EOP_CHARACTER = 1006,
    IDC_EOP_CRLF = 1008,
    IDC_EOP_OTHER = 1009,
    IDC_EOP_OTHER_CHAR = 1013,
    IDC_EOP_GAP_TIME = 1007,
    IDC_GAP_TIME = 1103,
    IDC_GAP_TIME_RANGE = 1098,
    IDC_MIN_PACKET_GROUP = 1100,
    IDC_MIN_PACKET_ENABLE = 1413,
    IDC_MIN_PACKET_LABEL = 1415,
    IDC_MIN_PACKET_SIZE = 1414,
    IDC_MIN_PACKET_RANGE = 1416,
    IDC_PUSH_SWITCH = 1390,
    IDC_REMOTE_SWITCH = 1397,
    IDC_REMOVE_FUNCTION = 1398,
    IDC_REPLACE_FUNCTION = 1399,
    IDC_PARSING_GROUP_1 = 1400,
    IDC_PARSING_GROUP_2 = 1401,
    IDC_PARSING_GROUP_3 = 1402,
    IDC_ENABLE_ALL = 1071,
    IDC_DISABLE_ALL = 1072,
};

// Device information dialog (198).
enum InfoControlId {
    IDC_INFO_PRODUCT = 1110,
    IDC_INFO_MODEL = 1111,
    IDC_INFO_FIRMWARE_VERSION = 1112,
    IDC_INFO_FIRMWARE_DATE = 1113,
    IDC_INFO_SERIAL_NUMBER = 1114,
};

// Input serial port parameters dialog (199).
enum InputParamControlId {
    IDC_AUTO_YES = 1115,
    IDC_AUTO_NO = 1116,
    IDC_AUTO_NOTE = 1118,
    IDC_BAUD_GROUP = 1186,
    IDC_BAUD_FIRST = 1800,  // code n is IDC_BAUD_FIRST + n - 1
    IDC_BAUD_LAST = 1810,
    IDC_PARITY_GROUP = 1190,
    IDC_PARITY_EVEN = 1328,
    IDC_PARITY_NONE = 1329,
    IDC_PARITY_ODD = 1330,
    IDC_DATA_BITS_GROUP = 1191,
    IDC_DATA_BITS_7 = 1335,
    IDC_DATA_BITS_8 = 1336,
    IDC_STOP_BITS_GROUP = 1192,
    IDC_STOP_BITS_1 = 1415,
    IDC_STOP_BITS_2 = 1416,
};

// Dialog buttons.
enum ButtonId {
    IDOK = 1,
    IDCANCEL = 2,
};

// Menu and toolbar commands.
enum CommandId {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_MRU_FIRST = 57616,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
    ID_LAUNCH_TERMINAL = 32775,
    ID_HELP_USERS_GUIDE = 32829,
    ID_HELP_MAKER_WEB = 32830,
    ID_HELP_PURCHASE = 32831,
    ID_HELP_SOFTWARE_UPDATES = 32832,
    ID_HELP_HELP = 32833,
    ID_SEND_SETUP = 32834,
    ID_HELP_SPECIAL_CHARS = 32836,
    ID_HELP_FIRMWARE_UPDATES = 32837,
    ID_HELP_WHITE_PAPER = 32838,
};

// Help contexts of the window, the Home tab and the input-port dialog.
enum HelpContextId {
    HELP_DEFAULT = 107,
    HELP_HOME = 109,
    HELP_INPUT_PORT = 110,
    HELP_SPECIAL_CHARACTERS = 117,
};

} // namespace velmora::keyloom
