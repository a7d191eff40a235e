// Control ids of the tab pages after Home, with the numbers of their dialog
// templates. Every widget carries its id as objectName, so tests and the view
// find controls by number. The same number means different controls on
// different pages (each page is its own dialog), hence one enum per page.
#pragma once

namespace velmora::keyloom {

// Dialog template numbers of the pages.
enum PageDialogId {
    IDD_TAB_READ_SW = 131,
    IDD_TAB_REMOVE = 132,
    IDD_TAB_REPLACE = 133,
    IDD_TAB_PARSING = 145,
};

// Help contexts of the pages and of the special-character topic.
enum PageHelpContext {
    HELP_REMOVE = 104,
    HELP_REPLACE = 105,
    HELP_PARSING = 115,
    HELP_READ_SWITCH = 116,
    HELP_SPECIAL_CHARS = 117,
};

// Read switch page (dialog 131).
enum ReadSwitchControlId {
    IDC_RS_PUSH_ENABLE = 1404,
    IDC_RS_PUSH_ACTION = 1051,
    IDC_RS_PUSH_CMD_LABEL = 1102,
    IDC_RS_PUSH_CMD = 1052,
    IDC_RS_PUSH_REPEAT = 1053,
    IDC_RS_PUSH_REPEAT_MS = 1054,
    IDC_RS_PUSH_MSEC_LABEL = 1103,
    IDC_RS_REMOTE_ENABLE = 1405,
    IDC_RS_REMOTE_ACTION = 1055,
    IDC_RS_REMOTE_CMD_LABEL = 1105,
    IDC_RS_REMOTE_CMD = 1066,
    IDC_RS_REMOTE_REPEAT = 1056,
    IDC_RS_REMOTE_REPEAT_MS = 1057,
    IDC_RS_REMOTE_MSEC_LABEL = 1104,
    IDC_RS_CONTINUOUS = 1015,
    IDC_RS_EXPLANATION = 1418,
    IDC_RS_HELP_SPECIAL = 1417,
};

// Character removal page (dialog 132).
enum RemoveControlId {
    IDC_RM_ENABLE = 1058,
    IDC_RM_CONTROL = 1059,
    IDC_RM_ALPHA = 1060,
    IDC_RM_NUMERIC = 1061,
    IDC_RM_NON_NUMERIC = 1062,
    IDC_RM_EXTENDED = 1063,
    IDC_RM_SPECIFIC = 1064,
    IDC_RM_LIMIT_LABEL = 1107,
    IDC_RM_COUNT_LABEL = 1108,
    IDC_RM_LIST = 1065,
    IDC_RM_CLEAR = 1109,
};

// Character replacement page (dialog 133).
enum ReplaceControlId {
    IDC_RP_ENABLE = 1406,
    IDC_RP_COMMA_TO_TAB = 1407,
    IDC_RP_COMMA_TO_CR = 1060,
    IDC_RP_CR_TO_TAB = 1061,
    IDC_RP_PAIR1_ENABLE = 1404,
    IDC_RP_PAIR1_FROM = 1408,
    IDC_RP_PAIR1_TO_LABEL = 1409,
    IDC_RP_PAIR1_TO = 1014,
    IDC_RP_PAIR2_ENABLE = 1405,
    IDC_RP_PAIR2_FROM = 1015,
    IDC_RP_PAIR2_TO_LABEL = 1410,
    IDC_RP_PAIR2_TO = 1016,
};

// Parsing group pages (dialog 145).
enum ParsingControlId {
    IDC_PS_GROUP_BOX = 1411,
    IDC_PS_GROUP_ENABLE = 1412,
    IDC_PS_USE_MATCH = 1021,
    IDC_PS_MATCH = 1022,
    IDC_PS_FOUND_LABEL = 1077,
    IDC_PS_FOUND_ACTION = 1011,
    IDC_PS_NOT_FOUND_LABEL = 1079,
    IDC_PS_NOT_FOUND_ACTION = 1023,
    IDC_PS_USE_POSITIONS = 1404,
    IDC_PS_FROM = 1029,
    IDC_PS_TO_LABEL = 1083,
    IDC_PS_TO = 1030,
    IDC_PS_FIRST_NUMERIC = 1024,
    IDC_PS_DECIMAL_REQUIRED = 1025,
    IDC_PS_ROUND = 1414,
    IDC_PS_ROUND_DECIMALS = 1031,
    IDC_PS_PREFIX = 1405,
    IDC_PS_PREFIX_TEXT = 1026,
    IDC_PS_PREFIX_EXCEL = 1422,
    IDC_PS_SUFFIX = 1406,
    IDC_PS_SUFFIX_TEXT = 1027,
    IDC_PS_SUFFIX_EXCEL = 1423,
    IDC_PS_ADD_EOP = 1407,
    IDC_PS_EOP_CHAR = 1028,
    IDC_PS_EXPLANATION = 1418,
    IDC_PS_HELP_SPECIAL = 1417,
};

} // namespace velmora::keyloom
