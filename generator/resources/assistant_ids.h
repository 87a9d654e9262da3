#pragma once
// Identifiers of the first-use assistant's five dialogs and of the
// forewarnings window. The same number names different controls in
// different dialogs, so each dialog has its own prefix.

// Buttons every step dialog shares.
constexpr int IDC_GS_BACK = 3;  // "< Back"

// The offer "Getting Started" (dialog 252).
constexpr int IDD_STARTING_MODE_SELECTION = 252;
constexpr int IDC_GSO_GROUP = 2015;
constexpr int IDC_GSO_QUESTION = 1898;
constexpr int IDC_GSO_DONT_SHOW = 2016;

// Step 1/3, one or two computers (dialog 255).
constexpr int IDD_MONO_OR_MULTI = 255;
constexpr int IDC_GS1_GROUP = 1898;
constexpr int IDC_GS1_ONE_PC = 2023;
constexpr int IDC_GS1_TWO_PCS = 2024;
constexpr int IDC_GS1_ONE_PC_TEXT = 2049;
constexpr int IDC_GS1_TWO_PCS_TEXT = 2050;
constexpr int IDC_GS1_NOTE_GROUP = 1899;
constexpr int IDC_GS1_NOTE_A = 1900;
constexpr int IDC_GS1_NOTE_B = 1901;
constexpr int IDC_GS1_NOTE_C = 1986;

// Step 2/3, sender or receiver (dialog 253).
constexpr int IDD_ROLE_SELECTION = 253;
constexpr int IDC_GS2_GROUP = 1898;
constexpr int IDC_GS2_SENDER = 1872;
constexpr int IDC_GS2_RECEIVER = 1873;
constexpr int IDC_GS2_SENDER_TEXT = 1899;
constexpr int IDC_GS2_RECEIVER_TEXT = 1900;

// Step 3/3 on the sending side (dialog 254).
constexpr int IDD_START_CONNECTION = 254;
constexpr int IDC_GS3_INTRO = 1898;
constexpr int IDC_GS3_PCS_TEXT = 2025;
constexpr int IDC_GS3_PICTURE = 2037;
constexpr int IDC_GS3_ADDRESS_GROUP = 2026;
constexpr int IDC_GS3_ADDRESS_LABEL = 2027;
constexpr int IDC_GS3_DESTINATION = 1933;
constexpr int IDC_GS3_PORT_LABEL = 2028;
constexpr int IDC_GS3_PORT = 2022;
constexpr int IDC_GS3_PORT_RANGE = 2029;
constexpr int IDC_GS3_ADDRESS_NOTE = 2030;
constexpr int IDC_GS3_PORT_NOTE = 2031;
constexpr int IDC_GS3_START_TEXT = 2038;

// Step 3/3 on the receiving side (dialog 256).
constexpr int IDD_RECEIVE_CONNECTION = 256;
constexpr int IDC_GSR_INTRO = 1898;
constexpr int IDC_GSR_PCS_TEXT = 2025;
constexpr int IDC_GSR_PICTURE = 2037;
constexpr int IDC_GSR_PORT_GROUP = 2032;
constexpr int IDC_GSR_PORT_LABEL = 2033;
constexpr int IDC_GSR_PORT = 2022;
constexpr int IDC_GSR_PORT_RANGE = 2034;
constexpr int IDC_GSR_PORT_NOTE = 2035;
constexpr int IDC_GSR_START_TEXT = 2038;

// Pictures of the step 3/3 dialogs.
constexpr int IDR_EMF_TWO_PCS_SENDER = 264;
constexpr int IDR_EMF_TWO_PCS_RECEIVER = 265;
constexpr int IDR_EMF_ONE_PC = 266;

// The forewarnings window (dialog 154).
constexpr int IDD_FOREWARNINGS = 154;
constexpr int IDC_FW_WINSOCK = 1718;
constexpr int IDC_FW_DELAY_GROUP = 1714;
constexpr int IDC_FW_DELAY_TEXT1 = 1716;
constexpr int IDC_FW_DELAY_TEXT2 = 1717;
constexpr int IDC_FW_ECHOER_GROUP = 1736;
constexpr int IDC_FW_ECHOER_TEXT = 1735;
constexpr int IDC_FW_UDP_GROUP = 1715;
constexpr int IDC_FW_UDP_TEXT1 = 1719;
constexpr int IDC_FW_UDP_TEXT2 = 1720;
constexpr int IDC_FW_LOST_GROUP = 1721;
constexpr int IDC_FW_PC1_GROUP = 1726;
constexpr int IDC_FW_PC1_ROLE = 1728;
constexpr int IDC_FW_UDP_LINK = 1722;
constexpr int IDC_FW_PC2_GROUP = 1727;
constexpr int IDC_FW_PC2_ROLE = 1729;
constexpr int IDC_FW_LOST_TEXT = 1723;
constexpr int IDC_FW_SHARE_GROUP = 1724;
constexpr int IDC_FW_SHARE_TEXT1 = 1730;
constexpr int IDC_FW_SHARE_TEXT2 = 1731;
constexpr int IDC_FW_TOTAL_GROUP = 1725;
constexpr int IDC_FW_TOTAL_TEXT1 = 1732;
constexpr int IDC_FW_TOTAL_TEXT2 = 1733;
constexpr int IDC_FW_REGULATE_TEXT = 1737;
constexpr int IDC_FW_BUFFER_TEXT = 1734;
