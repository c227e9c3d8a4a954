#include "scope/ScopeItems.h"

#include <charconv>
#include <cstdio>

#include "platform/text/TextUtil.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

// ---- the item tables ----

const std::vector<CMonItem> gScopeItemsR = {
    {2, 1.0, "%10.0f", "Motor feedback pulse number (absolute value)"},
    {3, 1.0, "%10.0f", "Motor feedback rotation number (absolute value)"},
    {4, 1.0, "%10.0f", "Pulse counts of pulse command"},
    {5, 1.0, "%10.0f", "Rotation number of pulse command"},
    {6, 1.0, "%10.0f", "Position error counts [pulse]"},
    {7, 1.0, "%10.0f", "Input frequency of pulse command [kHz]"},
    {8, 1.0, "%10.0f", "Motor rotation speed [rpm]"},
    {9, 0.01, "%10.2f", "Speed input command [Volt]"},
    {10, 1.0, "%10.0f", "Speed input command [rpm]"},
    {11, 0.01, "%10.2f", "Torque input command [Volt]"},
    {12, 1.0, "%10.0f", "Torque input command [N-M]"},
    {13, 1.0, "%10.0f", "Average load [%]"},
    {14, 1.0, "%10.0f", "Peak load [%]"},
    {15, 1.0, "%10.0f", "Main circuit voltage"},
    {16, 0.1, "%10.1f", "Ratio of load inertia to Motor inertia"},
    {17, 1.0, "%10.0f", "Motor feedback pulse number (relative value)/Position latch pulse number"},
    {18, 1.0, "%10.0f", "Motor feedback rotation number (relative value)/Position latch rotation number"},
};
const std::vector<CMonItem> gScopeItemsRTrig = {
    {24, 1.0, "%10.0f", "Motor feedback pulse number (absolute value)"},
    {23, 1.0, "%10.0f", "Motor feedback rotation number (absolute value)"},
    {47, 1.0, "%10.0f", "Pulse counts of pulse command"},
    {46, 1.0, "%10.0f", "Rotation number of pulse command"},
    {21, 1.0, "%10.0f", "Position error counts [pulse]"},
    {49, 0.029326171875, "%10.1f", "Input frequency of pulse command [kHz]"},
    {0, 0.29841577035832173, "%10.1f", "Motor rotation speed [rpm]"},
    {7, 0.29841577035832173, "%10.1f", "Speed input command [Volt]"},
    {1, 0.29841577035832173, "%10.1f", "Speed input command [rpm]"},
    {16, 0.0451068129330254, "%10.1f", "Torque input command [Volt]"},
    {3, 0.0451068129330254, "%10.1f", "Torque input command [N-M]"},
    {2, 0.0451068129330254, "%10.1f", "Average load [%]"},
    {15, 0.03125, "%10.0f", "Main circuit voltage"},
};
const std::vector<CMonItem> gScopeItemsRHP = {
    {0, 0.29841577035832173, "%10.1f", "speed_d10"},
    {1, 0.29841577035832173, "%10.1f", "spd_cmd"},
    {2, 0.016276041666666668, "%10.0f", "iqs_norm"},
    {3, 0.016276041666666668, "%10.0f", "lq_cmd"},
    {7, 0.29841577035832173, "%10.1f", "spd_cmd_ter_input"},
    {15, 0.03125, "%10.0f", "vdc_means"},
    {21, 1.0, "%10.0f", "pos_err+1"},
    {23, 1.0, "%10.0f", "theta_turn_number"},
    {24, 1.0, "%10.0f", "theta_mach_pulse_xn"},
    {46, 1.0, "%10.0f", "pulse_cmd_turn_number    "},
    {47, 1.0, "%10.0f", "pulse_cmd_mach_pulse_xn  "},
    {49, 0.18740625, "%10.0f", "pulse_cmd_difference_lpf "},
    {71, 1.0, "%10.0f", "motor_coil_temper+0      "},
    {78, 1.0, "%10.0f", "break_resistor_energy+1  "},
    {80, 0.016276041666666668, "%10.0f", "iqs_lpf                  "},
    {81, 0.016276041666666668, "%10.0f", "iqs_peak                 "},
    {85, 0.00067138671875, "%10.3f", "spd_cmd_ter_volt         "},
    {86, 0.00067138671875, "%10.3f", "iq_cmd_ter_volt          "},
    {93, 0.1, "%10.1f", "motor_jl_div_j0          "},
    {94, 1.0, "%10.0f", "theta_mach_pulse_xn_hires"},
    {95, 1.0, "%10.0f", "z_distance               "},
};
const std::vector<CMonItem> gScopeItemsT = {
    {25, 1.0, "%10.0f", "Feedback pulse [pulse]"},
    {24, 1.0, "%10.0f", "Feedback revolution [rev]"},
    {48, 1.0, "%10.0f", "Command pulse [pulse]"},
    {47, 1.0, "%10.0f", "Command revolution [rev]"},
    {22, 1.0, "%10.0f", "Pulse error counts [pulse]"},
    {50, 0.0234375, "%10.3f", "Pulse command Freqency [kHz]"},
    {1, 0.2984155, "%10.3f", "Motor speed [rpm]"},
    {78, 0.2984155, "%10.3f", "Motor speed 15HZ[rpm]"},
    {8, 0.2984155, "%10.3f", "Analog speed command [rpm]"},
    {2, 0.2984155, "%10.3f", "Speed command [rpm]"},
    {3, 0.0045105, "%8.3f", "Motor current [A rms]"},
    {17, 0.0045105, "%8.3f", "Analog torque command [Arms]"},
    {4, 0.0045105, "%8.3f", "Torque command [Arms]"},
    {16, 0.03125, "%8.3f", "Power bus voltage [V]"},
    {70, 0.1, "%6.1f", "Load inertia ratio [times]"},
    {75, 1.0, "%10.0f", "#_C_debug_DI_Status"},
    {76, 1.0, "%10.0f", "#_C_debug_DO_Status"},
    {77, 1.0, "%10.0f", "Z pulse "},
};
const std::vector<CMonItem> gScopeItemsR7Old = {
    {0, 1.0, "%10.0f", "Fdbk Pos. [User Unit]"},
    {1, 1.0, "%10.0f", "Fdbk Pulse           "},
    {15, 1.0, "%10.0f", "Fdbk Pulse in 1 Rev  "},
    {65, 1.0, "%10.0f", "Pos. Command [PR ideal]"},
    {66, 1.0, "%10.0f", "Pos. Command [AVG-MF]"},
    {3, 1.0, "%10.0f", "Error Pos.  [User Unit]"},
    {4, 1.0, "%10.0f", "Error Pulse            "},
    {50, 0.140625, "%10.3f", "Pulse command Freqency [kHz]"},
    {6, 1.0, "%10.0f", "Motor speed [rpm]"},
    {8, 0.2984155, "%10.3f", "Analog speed command [rpm]"},
    {68, 1.0, "%10.0f", "Speed command pps.[Ideal]"},
    {69, 1.0, "%10.0f", "Speed command pps.[AVG-MF]"},
    {28, 1.0, "%10.0f", "System Buff 0 "},
    {29, 1.0, "%10.0f", "System Buff 1 "},
    {30, 1.0, "%10.0f", "System Buff 2 "},
    {31, 1.0, "%10.0f", "System Buff 3 "},
};
const std::vector<CMonItem> gScopeItemsR7 = {
    {0, 1.0, "%10.0f", "Fdbk  Pos. [PUU] "},
    {1, 1.0, "%10.0f", "Cmd   Pos. [PUU] "},
    {2, 1.0, "%10.0f", "Error Pos. [PUU] "},
    {6, 1.0, "%10.0f", "Pulse command Freqency [kHz]"},
    {8, 0.01, "%10.2f", "Speed command [Volt]"},
    {50, 0.1, "%10.1f", "Speed command [r/min]"},
    {51, 0.1, "%10.1f", "Motor speed [r/min]"},
    {52, 0.1, "%10.1f", "Motor speed Low-Pass [r/min]"},
    {10, 0.01, "%10.2f", "Torque Cmd [Volt] "},
    {53, 0.1, "%10.1f", "Torque Cmd    [ % ]"},
    {54, 0.1, "%10.1f", "Motor Current [ % ]"},
    {55, 0.01, "%10.2f", "Motor Current [Amp]"},
    {39, 1.0, "%10.0f", "DI Status Word"},
    {40, 1.0, "%10.0f", "DO Status Word"},
    {56, 0.1, "%10.1f", "V Bus Voltage [Volt]"},
    {57, 0.1, "%10.1f", "J-L Ratio    [Times]"},
    {18, 1.0, "%10.0f", "Diff-Z pulse [0 ~ 9999] "},
    {12, 1.0, "%10.0f", "Average Load Rate [%] "},
    {19, 1.0, "%10.0f", "MAPPING -1 : P0-25 <=(*P0-35)"},
    {20, 1.0, "%10.0f", "MAPPING -2 : P0-26 <=(*P0-36)"},
    {21, 1.0, "%10.0f", "MAPPING -3 : P0-27 <=(*P0-37)"},
    {22, 1.0, "%10.0f", "MAPPING -4 : P0-28 <=(*P0-38)"},
    {23, 1.0, "%10.0f", "Monitor #1 : P0-09 <=(*P0-17)"},
    {24, 1.0, "%10.0f", "Monitor #2 : P0-10 <=(*P0-18)"},
    {25, 1.0, "%10.0f", "Monitor #3 : P0-11 <=(*P0-19)"},
    {26, 1.0, "%10.0f", "Monitor #4 : P0-12 <=(*P0-20)"},
    {42, 1.0, "%10.0f", "Path Idx of PR cmd"},
    {29, 1.0, "%10.0f", "Auxiliary Encoder Fdbk [PUU]"},
    {22911, 1.0, "%10.0f", "Auxiliary Encoder Feedback [Pulse]"},
    {30, 1.0, "%10.0f", "Auxiliary Encoder Error Pos. [PUU]"},
    {27007, 1.0, "%10.0f", "Main/Auxiliary Encoder Position Error [Pulse]"},
    {31, 1.0, "%10.0f", "Main / Encoder Error Pos. [PUU]"},
};

const CMonItem gScopeAdrItem{0, 1.0, "%10.0f", "Address : "};

namespace {

const char* const kTExtNames[] = {
    "Assign Address ...",
    "#speed_d10",
    "#spd_cmd ",
    "#Iqs",
    "#Iq_cmd    ",
    "#Ids",
    "#Id_cmd   ",
    "#spd_cmd_reg",
    "#spd_cmd_ter_input ",
    "#Vqs",
    "#Vds   ",
    "#vqs_norm",
    "#vds_norm ",
    "#Ias",
    "#Ibs  ",
    "#Ics",
    "#vdc_meas ",
    "#iq_cmd_ter",
    "#iq_cmd_reg  ",
    "#T2CNT",
    "#T4CNTB ",
    "#(pos_cmd+1)",
    "#(pos_err+1) ",
    "#(pos_cmd_reg+1)",
    "#theta_turn_number",
    "#theta_mach_pulse_xn",
    "#iq_cmd_spd ",
    "#spd_kp",
    "#spd_kp_norm ",
    "#spd_ki",
    "#spd_err_d10 ",
    "#spd_kf",
    "#Id_err      ",
    "#Iq_err",
    "#Uq          ",
    "#Ud",
    "#pos_kp      ",
    "#pos_kp_norm",
    "#pos_eq_sfg  ",
    "#j_div_j0_est",
    "#j_div_j0_instant",
    "#gravity_negative_speed",
    "#gravity_positive_speed",
    "#speed_d10_difference",
    "#j_const",
    "#iqs_norm_lpf",
    "#iqs_norm_sum",
    "#pulse_cmd_turn_number",
    "pulse_cmd_mach_pulse_xn",
    "#pulse_cmd_difference",
    "#pulse_cmd_difference_lpf",
    "#error_status",
    "#general_flag",
    "#warning_flags",
    "#mcu_switch_flag",
    "#mcu_switch_flag2",
    "#_dsp_servo_status",
    "#gain_change_condition",
    "#kvi_kpp_gain_down",
    "#gain_adjust_flag",
    "#_inter_flag",
    "#control_mode",
    "#spd_cmd_zero_offset",
    "#spd_cmd_zero_offset2",
    "#iq_cmd_zero_offset",
    "#spd_cmd_ter_volt",
    "#iq_cmd_input",
    "#iq_cmd_reg_ter",
    "#iqs_lpf",
    "#iqs_peak",
    "#motor_j1_div_j0",
    "#(break_resistor_energy+0)",
    "#(break_resistor_energy+1)",
    "#(motor_coil_temper+0)",
    "#motor_protect_temper",
};
const char* const kR7OldExtNames[] = {
    "#speed_d10",
    "#spd_cmd ",
    "#Iqs     ",
    "#Iq_cmd    ",
    "#Ids      ",
    "#Id_cmd   ",
    "DSP 20K ISR Time",
    "#spd_cmd_ter_input ",
    "#Vqs  ",
    "#Vds   ",
    "#vqs_norm ",
    "#vds_norm ",
    "#Ias   ",
    "#Ibs  ",
    "#Ics  ",
    "#vdc_meas ",
    "#iq_cmd_ter  ",
    "#iq_cmd_reg  ",
    "#T2CNT    ",
    "#T4CNTB ",
    "R #0 Start Tick",
    "R #1 Start Tick",
    "R #2 Start Tick",
    "R #3 Start Tick",
    "PLC Scan Time",
    "#iq_cmd_spd ",
    "#spd_kp  ",
    "#spd_kp_norm ",
    "#spd_ki      ",
    "#spd_err_d10 ",
    "#spd_kf      ",
    "#Id_err      ",
    "#Iq_err      ",
    "#Uq          ",
    "#Ud          ",
    "#pos_kp      ",
    "#pos_kp_norm ",
    "#pos_eq_sfg  ",
    "#j_div_j0_est",
    "#j_div_j0_instant",
    "#gravity_negative_speed",
    "#gravity_positive_speed",
    "#speed_d10_difference",
    "#j_const           ",
    "#iqs_norm_lpf      ",
    "#iqs_norm_sum      ",
    "#pulse_cmd_turn_number",
    "pulse_cmd_mach_pulse_xn ",
    "#pulse_cmd_difference   ",
    "#pulse_cmd_difference_lpf",
    "#error_status           ",
    "#general_flag           ",
    "#warning_flags          ",
    "#mcu_switch_flag        ",
    "#mcu_switch_flag2       ",
    "#_dsp_servo_status      ",
    "#gain_change_condition  ",
    "#kvi_kpp_gain_down      ",
    "#gain_adjust_flag       ",
    "#_inter_flag            ",
    "#control_mode           ",
    "#spd_cmd_zero_offset    ",
    "#spd_cmd_zero_offset2   ",
    "#iq_cmd_zero_offset     ",
    "#spd_cmd_ter_volt       ",
    "#iq_cmd_input           ",
    "#iq_cmd_reg_ter         ",
    "#iqs_lpf                ",
    "#iqs_peak               ",
    "#motor_j1_div_j0        ",
    " SYNC TS          ",
    " SYNC TS LPF      ",
    " SYNC Modify Tick ",
    " SYNC CMD         ",
};
const char* const kR7ExtNames[] = {
    " SPEED_D10_DSP                 ",
    " SPD_CMD_DSP                   ",
    " IQS_DSP                       ",
    " IQ_CMD_DSP                    ",
    " IDS_DSP                       ",
    " ID_CMD_DSP                    ",
    " TIMING_16K_ISR_DSP            ",
    " SPD_CMD_TER_INPUT_DSP         ",
    " VQS_DSP                       ",
    " VDS_DSP                       ",
    " VQS_NORM_DSP                  ",
    " VDS_NORM_DSP                  ",
    " IAS_DSP                       ",
    " IBS_DSP                       ",
    " ICS_DSP                       ",
    " VDC_MEAS_DSP                  ",
    " IQ_CMD_TER_DSP                ",
    " IQ_CMD_REG_DSP                ",
    " T2CNT_DSP                     ",
    " IQ_CMD_SPD_DSP                ",
    " SPD_KP_DSP                    ",
    " SPD_KP_NORM_DSP               ",
    " SPD_KI_DSP                    ",
    " SPD_ERROR_D10_DSP             ",
    " SPD_KF_DSP                    ",
    " ID_ERR_DSP                    ",
    " IQ_ERR_DSP                    ",
    " UD_DSP                        ",
    " UQ_DSP                        ",
    " POS_KP_DSP                    ",
    " POS_KP_NORM_DSP               ",
    " POS_EQ_SFG_DSP                ",
    " J_DIV_JO_EST_DSP              ",
    " J_DIV_JO_INSTANT_DSP          ",
    " GRAVITY_NEGATIVE_SPEED_DSP    ",
    " GRAVITY_PISITIVE_SPEED_DSP    ",
    " SPEED_D10_DIFFERENCE_DSP      ",
    " J_CONST_DSP                   ",
    " IQS_NORM_LPF_DSP              ",
    " IQS_NORM_SUM_DSP              ",
    " PULSE_CMD_TURN_NUMBER_DSP     ",
    " PULSE_CMD_MACH_PULSE_XN_DSP   ",
    " PULSE_CMD_DIFFERENCE_DSP      ",
    " PULSE_CMD_DIFFERENCE_LPF_DSP  ",
    " ERROR_STATUS_DSP              ",
    " GENERAL_FLAG_DSP              ",
    " WARNING_FLAGS_DSP             ",
    " MCU_SWITCH_FLAG_DSP           ",
    " MCU_SWITCH_FLAG2_DSP          ",
    " DSP_SERVO_STATUS_DSP          ",
    " GAIN_CHANGE_CONDITION_DSP     ",
    " KVI_KPP_GAIN_DOWN_DSP         ",
    " GAIN_ADJUST_FLAG_DSP          ",
    " INTER_FLAG_DSP                ",
    " CONTROL_MODE_DSP              ",
    " SPD_CMD_ZERO_OFFSET_DSP       ",
    " SPD_CMD_ZERO_OFFSET2_DSP      ",
    " IQ_CMD_ZERO_OFFSET_DSP        ",
    " SPD_CMD_TER_VOLT_DSP          ",
    " IQ_CMD_INPUT_DSP              ",
    " IQ_CMD_REG_TER_DSP            ",
    " IQS_LPF_DSP                   ",
    " IQS_PEAK_DSP                  ",
    " MOTOR_J1_DIV_JO_DSP           ",
    " TORQUE_DRIVER_DSP             ",
    " TORQUE_MOTOR_DSP              ",
    " DSP 20K ISR Time",
    " R #0 Start Tick",
    " R #1 Start Tick",
    " R #2 Start Tick",
    " R #3 Start Tick",
    " PLC Scan Time",
    " Loop Cmd Tick",
    " OUTR_CMD_DLY",
    " Inner Cmd AMF In ",
    " Inner Cmd AMF Out",
    " Inner Buff Cmd #1",
    " E-CAM Master puls(ABS) ",
    " E-CAM Master puls(INC) ",
    " E-CAM Master LEAD len  ",
    " E-CAM Table IN (X pos) ",
    " E-CAM Table OUT(Y pos) ",
    " Cmd : AMF IN ",
    " Cmd : AMF OUT",
    " SYNC TS          ",
    " SYNC TS LPF      ",
    " SYNC Modify Tick ",
    " SYNC CMD         ",
    " Cmd   Pos. [Enc] ",
    " Error Pos. [Enc] ",
    " Pulse  Cmd  CNT ",
    " AUX Encoder CNT ",
    " Fdbk Pulse in 1 Rev (512) ",
    " Spectrum input ",
    " Spectrum output ",
};

// Type 101, extended: row 0 is code 255, every other row's code is its row.
std::vector<CMonItem> MakeTExt() {
    std::vector<CMonItem> t;
    for (int row = 0; row < 75; ++row) t.emplace_back(row == 0 ? 255 : row, 1.0, "%10.0f", kTExtNames[row]);
    return t;
}

std::vector<CMonItem> MakeR7OldExt() {
    std::vector<int> codes;
    for (int c = 1; c <= 6; ++c) codes.push_back(c);
    codes.push_back(110);
    for (int c = 8; c <= 20; ++c) codes.push_back(c);
    for (int c = 92; c <= 95; ++c) codes.push_back(c);
    codes.push_back(98);
    for (int c = 26; c <= 70; ++c) codes.push_back(c);
    for (int c = 112; c <= 115; ++c) codes.push_back(c);
    std::vector<CMonItem> t;
    for (std::size_t row = 0; row < codes.size(); ++row) {
        const int code = codes[row];
        const double scale = code == 110 ? 0.006666666666666667 : code == 98 ? 0.5 : 1.0;
        const char* format = code == 110 ? "%10.4f" : code == 98 ? "%10.3f" : "%10.0f";
        t.emplace_back(code, scale, format, kR7OldExtNames[row]);
    }
    return t;
}

std::vector<CMonItem> MakeR7Ext() {
    std::vector<int> codes;
    for (int row = 0; row < 66; ++row) codes.push_back(0x017F + 0x100 * row);  // drive variables 1 to 66
    codes.push_back(110);
    for (int c = 92; c <= 95; ++c) codes.push_back(c);
    for (int c : {98, 99, 103, 104, 105, 107}) codes.push_back(c);
    for (int c = 59; c <= 63; ++c) codes.push_back(c);
    codes.push_back(68);
    codes.push_back(69);
    for (int c = 112; c <= 115; ++c) codes.push_back(c);
    for (int c : {4, 5, 49, 48, 97, 121, 122}) codes.push_back(c);
    std::vector<CMonItem> t;
    for (std::size_t row = 0; row < codes.size(); ++row) {
        const int code = codes[row];
        const double scale = code == 110 ? 0.006666666666666667 : code == 98 ? 0.5 : 1.0;
        const char* format = code == 110 ? "%10.4f" : code == 98 ? "%10.3f" : "%10.0f";
        t.emplace_back(code, scale, format, kR7ExtNames[row]);
    }
    return t;
}

}  // namespace

const std::vector<CMonItem> gScopeItemsTExt = MakeTExt();
const std::vector<CMonItem> gScopeItemsR7OldExt = MakeR7OldExt();
const std::vector<CMonItem> gScopeItemsR7Ext = MakeR7Ext();

// ---- list choice ----

SCOPE_ITEM_LIST ScopeItemList(int type, bool extended) {
    auto of = [](const std::vector<CMonItem>& t, const char* section) {
        return SCOPE_ITEM_LIST{true, t.data(), static_cast<int>(t.size()), section};
    };
    switch (type) {
    case SCOPE_R_CONTI: return extended ? SCOPE_ITEM_LIST{true, nullptr, 0, ""} : of(gScopeItemsR, "R Scope Continue");
    case SCOPE_R_TRIG: return extended ? SCOPE_ITEM_LIST{} : of(gScopeItemsRTrig, "R Scope Trigger");
    case SCOPE_RP_HS:
        return extended ? SCOPE_ITEM_LIST{true, nullptr, 0, ""} : of(gScopeItemsRHP, "R Scope ContinueHP");
    case SCOPE_T: return extended ? of(gScopeItemsTExt, "") : of(gScopeItemsT, "T Scope Continue");
    case SCOPE_R7_OLD: return extended ? of(gScopeItemsR7OldExt, "") : of(gScopeItemsR7Old, "");
    case SCOPE_R7_8K:
    case SCOPE_R7_16K:
    case SCOPE_LOW_BAUD:
    case SCOPE_T7_2K:
    case SCOPE_T7_4K: return extended ? of(gScopeItemsR7Ext, "") : of(gScopeItemsR7, "R7 Scope Continue");
    default: return {};
    }
}

std::vector<std::string> ScopeItemTexts(const SCOPE_ITEM_LIST& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.count));
    for (int i = 0; i < list.count; ++i) {
        const CMonItem& row = list.rows[i];
        out.push_back(list.section.empty() ? row.asName : GetSysMsg(list.section, row.nIdx, row.asName));
    }
    return out;
}

namespace {

void TakeList(const SCOPE_ITEM_LIST& list, CSCP_CHITEM_II& item) {
    item.pItemTable = list.rows;
    item.nItemCount = list.count;
    item.asMonSection = list.section;
}

std::vector<std::string> ItemTexts(const CSCP_CHITEM_II& item) {
    return ScopeItemTexts({true, item.pItemTable, item.nItemCount, item.asMonSection});
}

std::string HexText(std::int32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v));
    return buf;
}

}  // namespace

bool SetChComobBoxItems(int ch, bool b32, bool byAddr, int type, bool ext, std::int32_t code, SCOPE_CH_CONTROLS& c,
                        CSCP_CHITEM_II& item) {
    try {
        c.comboItems.clear();
        c.comboIndex = -1;
        c.b32Checked = b32;
        c.comboTag = ch + 1 + (ext ? kComboExtFlag : 0);
        if (byAddr) {
            c.adrChecked = true;
            c.comboEditable = true;
            c.comboText = HexText(code);
            return true;
        }
        c.comboEditable = false;
        c.comboText.clear();
        c.adrChecked = false;
        const SCOPE_ITEM_LIST list = ScopeItemList(type, ext);
        if (list.exists) TakeList(list, item);
        c.comboItems = ItemTexts(item);
        const std::int32_t low = static_cast<std::int32_t>(code & 0xFFFF);
        for (int i = 0; i < item.nItemCount; ++i)
            if (item.pItemTable[i].nIdx == low) {
                c.comboIndex = i;
                break;
            }
        return true;
    } catch (const std::exception& e) {
        gLastError = std::string("SetChComobBoxItems() Error!:\n") + e.what();
        return false;
    }
}

void ChannelDropDown(int type, bool shift, SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item) {
    const int remembered = c.comboIndex < 0 ? 0 : c.comboIndex;
    c.comboWidth = 420;
    c.comboItems.clear();
    const SCOPE_ITEM_LIST list = ScopeItemList(type, shift);
    if (shift)
        c.comboTag |= kComboExtFlag;
    else
        c.comboTag &= ~kComboExtFlag;
    if (list.exists) TakeList(list, item);
    c.comboItems = ItemTexts(item);
    const int n = static_cast<int>(c.comboItems.size());
    c.comboIndex = n == 0 ? -1 : remembered < n ? remembered : n - 1;
}

void ChannelChange(SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item) {
    if (item.pItemTable != gScopeItemsR7.data() || c.comboIndex < 0 || c.comboIndex >= item.nItemCount) return;
    const std::int32_t code = item.pItemTable[c.comboIndex].nIdx;
    if (code == 39 || code == 40) AdvanceShowMode(c, item, true);
}

void AdvanceShowMode(SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item, bool /*show*/) {
    c.bitPanelHeight = c.b32Checked ? 35 : 17;
    item.nShowMode = static_cast<std::int16_t>((item.nShowMode + 1) % 3);
    c.bitPanelVisible = item.nShowMode == 1;
    c.hexVisible = item.nShowMode == 2;
}

void PrepareBitPanel(SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item) {
    c.bitPanelHeight = c.b32Checked ? 35 : 17;
    ChannelChange(c, item);
}

bool ByAddrClick(int ch, int type, SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item) {
    if (SetChComobBoxItems(ch, c.b32Checked, c.adrChecked, type, item.ExtItem(), item.nIdx, c, item)) return true;
    gLastError = "ckCh" + std::to_string(ch + 1) + "_ByAddr: ckCh1_ByAddrClick() Failed! :\n" + gLastError.get();
    return false;
}

void Pair32Bit(int ch, SCOPE_CONTROLS& c) {
    static constexpr int kPartner[4] = {2, 3, 0, 1};
    SCOPE_CH_CONTROLS& self = c[ch];
    SCOPE_CH_CONTROLS& partner = c[kPartner[ch]];
    self.bitPanelHeight = self.b32Checked ? 35 : 17;
    if (ch < 2) {
        if (self.b32Checked) {
            partner.showChecked = false;
            partner.adrEnabled = false;
            partner.b32Checked = true;
            partner.b32Enabled = false;
            partner.comboEnabled = false;
        } else {
            partner.showChecked = true;
            partner.adrEnabled = partner.b32Enabled = partner.comboEnabled = true;
            partner.b32Checked = false;
        }
        partner.bitPanelHeight = partner.b32Checked ? 35 : 17;
    } else if (self.b32Checked && !partner.b32Checked) {
        partner.b32Checked = true;
        Pair32Bit(kPartner[ch], c);
    }
}

void ShowBoxClick(int ch, bool highRate, SCOPE_CONTROLS& c, CSCP_CHITEM_II& item) {
    SCOPE_CH_CONTROLS& self = c[ch];
    item.bUsed = self.showChecked ? 1 : 0;
    const bool ch1Wide = c[0].b32Checked, ch2Wide = c[1].b32Checked;
    const bool refused = self.showChecked && ((highRate && (ch == 1 || ch == 3)) || (highRate && ch1Wide && ch >= 1) ||
                                              (!highRate && ch == 2 && ch1Wide) || (!highRate && ch == 3 && ch2Wide));
    if (refused) {
        self.showChecked = false;
        item.bUsed = 0;
    }
    const bool used = item.bUsed != 0;
    self.b32Enabled = self.adrEnabled = self.comboEnabled = used;
    item.bShow = self.showChecked ? 1 : 0;
}

// ---- resolution at start ----

std::uint32_t ChannelAddress(std::uint32_t typed, bool forMScope) {
    if (!forMScope && typed < 0x10000000u && (typed & 0x0FFF0000u) != 0) return typed | 0x003F8000u;
    return typed;
}

bool ParseChannelAddress(const std::string& text, std::int32_t& out) {
    const std::string t = Trim(text);
    std::int64_t v = 0;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        const char* e = t.data() + t.size();
        const auto [p, ec] = std::from_chars(t.data() + 2, e, v, 16);
        if (ec != std::errc() || p != e || v < 0 || v > 0xFFFFFFFFLL) return false;
    } else {
        const std::optional<std::int64_t> d = DecimalInteger(t);
        if (!d || *d < -2147483648LL || *d > 0xFFFFFFFFLL) return false;
        v = *d;
    }
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

bool ResolveChannelItem(int ch, const SCOPE_RESOLVE_CTX& ctx, SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item) {
    const std::string number = std::to_string(ch + 1);
    item.nChFlag = (c.b32Checked ? CHFLAG_B32 : 0) | ((c.comboTag & kComboExtFlag) ? CHFLAG_EXTITEM : 0);
    item.bShow = c.showChecked ? 1 : 0;
    if (!ctx.keepSameSize) item.ResetValueRange();
    if (c.adrChecked) {
        std::int32_t typed = 0;
        if (!ParseChannelAddress(c.comboText, typed)) {
            if (item.bShow) {
                gLastError = "CH" + number + " " + GetFormMsg(ctx.formName, 38, " input error! please check again!");
                return false;
            }
            typed = 0;
            c.comboText = "0x0000";
        }
        const auto value = static_cast<std::int32_t>(ChannelAddress(static_cast<std::uint32_t>(typed), ctx.forMScope));
        item.nIdx = item.nIdxCmd = value;
        item.dCH_Scaler = gScopeAdrItem.dScale;
        item.asFormat = gScopeAdrItem.asFormat;
        item.asChName = gScopeAdrItem.asName;
        item.nChFlag |= CHFLAG_BYADR;
    } else {
        if (c.comboIndex < 0 || c.comboIndex >= item.nItemCount || item.pItemTable == nullptr) {
            gLastError = "Channel " + number + ": " + GetFormMsg(ctx.formName, 65, "Select one channel item!");
            return false;
        }
        const CMonItem& row = item.pItemTable[c.comboIndex];
        item.nIdx = row.nIdx;
        if (IsStreamScopeType(ctx.scopeType))
            item.nIdxCmd = ctx.oldScope ? ((row.nIdx & 0x7F) | 0xE000) : ((row.nIdx & 0xFF7F) | 0x10000000);
        else
            item.nIdxCmd = row.nIdx;
        item.dCH_Scaler = row.dScale;
        item.asChName = row.asName;
        item.asFormat = row.asFormat;
        if (ctx.scopeType == SCOPE_R_TRIG) {
            if (ctx.seriesSubtype == 0x10004 && row.nIdx == 49) item.dCH_Scaler = 0.02731640625;
            if (ctx.seriesSubtype == 0x10001) {
                if (row.nIdx == 2 || row.nIdx == 3 || row.nIdx == 16) {
                    item.dCH_Scaler = 0.016276041666666668;
                    item.asFormat = "%10.0f";
                }
                if (row.nIdx == 49) item.dCH_Scaler = 0.234609375;
            }
        }
    }
    PrepareBitPanel(c, item);
    return true;
}

void RepeatUpperHalves(std::int32_t deviceTypeCode, const std::array<CSCP_CHITEM_II*, 4>& ch) {
    if (deviceTypeCode != DEV_R7 && deviceTypeCode != DEV_T7 && deviceTypeCode != DEV_R7S) return;
    for (int k = 0; k < 2; ++k) {
        CSCP_CHITEM_II* low = ch[k];
        CSCP_CHITEM_II* high = ch[k + 2];
        if (low == nullptr || high == nullptr || !low->B32()) continue;
        high->nIdx = low->nIdx;
        high->nIdxCmd = low->nIdxCmd;
        high->nChFlag = low->nChFlag;
    }
}

void SetR7DefaultItems(bool oldScope, SCOPE_CONTROLS& c, const std::array<CSCP_CHITEM_II*, 4>& ch) {
    static constexpr std::int32_t kOld[4] = {0, 1, 3, 4};
    static constexpr std::int32_t kNew[4] = {0, 1, 2, 51};
    for (int k = 0; k < 4; ++k) {
        if (ch[k] == nullptr) continue;
        SetChComobBoxItems(k, false, false, oldScope ? SCOPE_R7_OLD : SCOPE_R7_8K, false, oldScope ? kOld[k] : kNew[k],
                           c[k], *ch[k]);
    }
}

CHTYPE_VIEW CbCHtype1Change(int itemIndex, int type, SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item) {
    CHTYPE_VIEW v;
    v.comboVisible = itemIndex >= 0 && itemIndex <= 2;
    v.comboWidth = itemIndex == 2 ? 120 : 170;
    v.rangeVisible = itemIndex == 2;
    v.entriesVisible = itemIndex == 3 || itemIndex == 4;
    if (v.comboVisible) {
        SetChComobBoxItems(0, c.b32Checked, itemIndex == 1 || itemIndex == 2, type, item.ExtItem(), item.nIdx, c, item);
        c.comboWidth = v.comboWidth;
    }
    if (itemIndex == 3) {
        v.parG = "P";
        v.parP = "-";
        v.parWidth = 9;
        v.entriesEditable = true;
        v.ppLeft = 104;
    } else if (itemIndex == 4) {
        v.parG = "Index";
        v.parP = "SubIdx";
        v.parWidth = 40;
        v.entriesEditable = false;
        v.ppLeft = 131;
        v.entriesCleared = true;
    }
    return v;
}

}  // namespace kivo
