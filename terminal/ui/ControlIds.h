// Control, dialog, command and help-context numbers of the terminal's
// windows. Every widget carries its id as objectName, so tests (and the
// dialogs of other windows) find controls by number.
#pragma once

#include <QString>

namespace velmora::lorvex {

// The objectName of a control with this id.
inline QString IdName(int id) { return QString::number(id); }

// Dialog templates, the menu and the context menus.
enum DialogId {
    IDD_ABOUTBOX = 100,
    IDD_MAIN_FORM = 101,
    IDR_MAINFRAME = 128,
    IDD_SERIAL_PORT = 326,
    IDD_SETUP = 327,
    IDD_SPLASH = 328,
    IDR_CONTEXT_MENUS = 329,
};

// Help contexts: the main window, the Serial Port and the Setup dialogs.
enum HelpContextId {
    HelpContextMainWindow = 103,
    HelpContextSerialPort = 106,
    HelpContextSetup = 107,
};

// Controls of the main form (dialog 101).
enum ViewControlId {
    IDC_COMM_SCREEN = 1001,
    IDC_LOCAL_SCREEN = 1002,
    IDC_SETUP = 1003,
    IDC_RTS = 1024,
    IDC_DTR = 1025,
    IDC_SERIAL_PORT_CHECK = 1026,
    IDC_DISPLAY_RECEIVED = 1027,
    IDC_SHOW_SPACES = 1028,
    IDC_SHOW_CRLF = 1029,
    IDC_TO_COMM = 1030,
    IDC_TO_LOCAL = 1031,
    IDC_WRAP_TEXT = 1032,
    IDC_SEND_LF = 1033,
    IDC_CTS_LABEL = 1034,
    IDC_DSR_LABEL = 1035,
    IDC_LO_HEADING = 1036,
    IDC_HI_HEADING = 1037,
    IDC_DOUBLE_CLICK_HINT = 1039,
    IDC_USER_CMD_GROUP = 1041,
    IDC_USER_CMD_FIRST = 1051,
    IDC_USER_CMD_LAST = 1062,
    IDC_TAGLINE = 1067,
    IDC_WEB_LINK = 1068,
    IDC_LOGO = 1069,
    IDC_HEX_HEADING = 1088,
    IDC_CTS_LO = 1132,
    IDC_CTS_HI = 1133,
    IDC_DSR_HI = 1139,
    IDC_RTS_LO = 1141,
    IDC_RTS_HI = 1142,
    IDC_DTR_LO = 1143,
    IDC_DTR_HI = 1144,
    IDC_PORT_LED = 1145,
    IDC_TO_COMM_LED = 1146,
    IDC_SHOW_SPACES_LED = 1147,
    IDC_SHOW_CRLF_LED = 1148,
    IDC_SEND_LF_LED = 1149,
    IDC_WRAP_LED = 1150,
    IDC_SERIAL_PORT = 1162,
    IDC_DSR_LO = 1166,
    IDC_CHARSET_LIST = 1167,
    IDC_NEW_LINE = 1175,
    IDC_CHAR_HEADING = 1185,
    IDC_STATUS_GROUP = 1192,
    IDC_DECIMAL_HEADING = 1195,
    IDC_SEPARATOR_2 = 1196,
    IDC_SEPARATOR_1 = 1255,
    IDC_CLEAR_COMM = 1297,
    IDC_COMM_GROUP = 1299,
    IDC_LOCAL_GROUP = 1300,
    IDC_CHARSET_GROUP = 1303,
    IDC_CLEAR_LOCAL = 1306,
    IDC_SEND = 1307,
    IDC_DISPLAY_LED = 1499,
    IDC_TO_LOCAL_LED = 1500,
};

// Commands of the menu, the toolbar and the context menus.
enum CommandId {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT = 57607,
    ID_FILE_MRU_FIRST = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_HELP_MAKER_WEB = 32803,
    ID_HELP_TOPICS = 32805,
    ID_HELP_PRODUCT_WEB = 32825,
    ID_HELP_USERS_GUIDE = 32829,
    ID_HELP_WHITE_PAPER = 32834,
};

} // namespace velmora::lorvex
