// The scope window: the option controls (colours, the sampling divider,
// the rate options, fine tune, plot geometry, Assign Range, the stop
// condition, the monitor timer, the developer view and the debug dumps),
// and the stop-condition dialog.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "link/Comm_base.h"
#include "platform/text/TextUtil.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

// Turns the option controls of the scope window into the state that capture and drawing work from:
// the colour fields, ScpInf.nScopeType, the channel views in Ch and the stop condition in StopRec.
// Handlers that touch the channel boxes go through a copy, with ReadControls before a rule runs on
// Controls and ApplyControls after it. Changes to the plot end in DrawDSPData(0), and numbers
// typed by the user pass through range checks that throw on bad text. The stop-condition dialog at
// the end keeps its own four fields, which it loads on show and writes back on OK.
constexpr const char* kForm = "ScopeALL_F";

// Colours are kept as integers with red in the lowest byte, the reverse of the usual web order.
// 0x0080FF is therefore red 255, green 128, blue 0, an orange.
QColor ColourOf(std::int32_t bgr) {
    const auto u = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>(u >> 8 & 0xFF), static_cast<int>(u >> 16 & 0xFF));
}
// The inverse of ColourOf. Alpha is dropped, so the stored number stays within 24 bits.
std::int32_t BgrOf(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

// Fifteen significant digits in general format. std::to_string would fix six decimals and turn
// 0.0000666 into 0.000067.
std::string Num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.15g", v);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- colours

std::int32_t TScopeALL_F::PanelColour(const std::string& name) const {
    // Gives the dialog its starting colour. A name outside the list yields 0, which is black.
    if (name == "paBKclr") return clPlotBk;
    if (name == "paIMGclr") return clImage;
    if (name == "paGridLine") return clGrid;
    if (name == "paClRep") return clRep;
    for (int i = 0; i < 4; ++i)
        if (name == "paClCh" + std::to_string(i + 1)) return Ch[static_cast<std::size_t>(i)].nColor;
    return 0;
}

// A cancelled dialog returns an invalid colour, and then nothing is applied or saved.
void TScopeALL_F::paClCh1Click(const std::string& panel) {
    const QColor c = QColorDialog::getColor(ColourOf(PanelColour(panel)), this);
    if (c.isValid()) ApplyPanelColour(panel, BgrOf(c));
}

// The single way a panel colour changes: it paints the swatch, sets the field, redraws and stores
// the value under the panel's own name. The names must match those in PanelColour, or the dialog
// would open on a different colour from the one in use.
void TScopeALL_F::ApplyPanelColour(const std::string& panel, std::int32_t bgr) {
    // A missing button costs only the swatch; the colour itself is still applied and saved.
    QPushButton* button = findChild<QPushButton*>(Q(panel));
    if (button) button->setStyleSheet(QString("background:%1").arg(ColourOf(bgr).name()));
    if (panel == "paBKclr") {
        clPlotBk = bgr;
    } else if (panel == "paIMGclr") {
        clImage = bgr;
    } else if (panel == "paGridLine") {
        clGrid = bgr;
    } else if (panel == "paClRep") {
        clRep = bgr;
    } else {
        for (std::size_t i = 0; i < 4; ++i) {
            if (panel != "paClCh" + std::to_string(i + 1)) continue;
            Ch[i].nColor = bgr;
            // The channel's caption and list in its colour, their text in
            // black or white, whichever reads on it.
            const QColor colour = ColourOf(bgr);
            // Weighted brightness from 0 to 255, with green counting most. Yellow 0x00FFFF gives
            // 0.299 * 255 + 0.587 * 255 = 226 and takes black text; pure blue gives 29 and takes
            // white.
            const double light = 0.299 * colour.red() + 0.587 * colour.green() + 0.114 * colour.blue();
            const QColor text = light >= 128 ? QColor(Qt::black) : QColor(Qt::white);
            // Check box and list take their background and text from different palette roles, so
            // both pairs of roles are set on each.
            for (QWidget* w : std::initializer_list<QWidget*>{ckCh[i], cbxCh[i]}) {
                QPalette p = w->palette();
                p.setColor(QPalette::Button, colour);
                p.setColor(QPalette::Window, colour);
                p.setColor(QPalette::ButtonText, text);
                p.setColor(QPalette::WindowText, text);
                w->setPalette(p);
            }
            // Without this the check box does not fill its own background and the Window colour
            // would not show.
            ckCh[i]->setAutoFillBackground(true);
        }
    }
    // Traces are redrawn only when the base channel's queue is ready; otherwise the grid handler
    // is run instead.
    if (QueueReady(nBaseCh)) {
        ClearScopeImage();
        DrawDSPData(0);
    } else {
        cbShowGridLineClick();
    }
    // The value is written on each call, even when it was just read from the settings. A failed
    // save is only logged, and the colour stays in effect for this session.
    IniSettings()->WriteInteger("ScopeP", panel, bgr);
    std::string error;
    if (!IniSettings()->Save(&error)) Log(error);
}

void TScopeALL_F::ApplyPanelColours() {
    // The six panels read back; the grid and patch-point colours start as designed.
    struct P {
        const char* name;
        std::int32_t def;
    };
    // Defaults use the same byte order as ColourOf, so 0x804000 is red 0, green 64, blue 128.
    // Since ApplyPanelColour saves what it is given, a first start also writes these defaults to
    // the settings.
    const P panels[] = {{"paClCh1", 0x00FFFF}, {"paClCh2", 0xFFFFFF}, {"paClCh3", 0x00FF00},
                        {"paClCh4", 0x0080FF}, {"paBKclr", 0x804000}, {"paIMGclr", 0x000000}};
    for (const P& p : panels)
        ApplyPanelColour(p.name, static_cast<std::int32_t>(IniSettings()->ReadInteger("ScopeP", p.name, p.def)));
}

// ---------------------------------------------------------------- sampling divider

void TScopeALL_F::tbFreqChange() {
    try {
        const int p = tbFreq->value();
        // rec is the reciprocal of f0 (1 / 15015 = 0.0000666), and the other two pairs follow the
        // same rule. A change to one needs the matching change to the other, or the time and the
        // frequency shown would disagree.
        float f0 = 15015.0f, rec = 6.66000666000666e-05f;
        const std::int32_t ss = SeriesSubtype(Device);
        if (ss == 0x10001) {
            f0 = 11994.0f;
            rec = 8.337502084375521e-05f;
        } else if (ss == 0x10004 || ss == 0x10005) {
            f0 = 13968.0f;
            rec = 7.15922107674685e-05f;
        }
        // With a divider of 4 and f0 = 15015 the rate is 3753.75 Hz and the sample time 4 * 1000 *
        // rec = 0.2664 ms, shown as 0.27ms.
        const float freq = f0 / static_cast<float>(p);
        const float ts = static_cast<float>(p) * 1000.0f * rec;
        edFreq->setText(QString::number(p));
        char b[32];
        std::snprintf(b, sizeof b, "%2.2f", static_cast<double>(ts));
        lbFreq->setText(Q(GetFormMsg(kForm, 28, "Sample Time:") + b + "ms,(" + Num(freq) + "Hz)"));
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

void TScopeALL_F::edFreqKeyUp() {
    try {
        const int v = CheckIntRange(S(edFreq->text()), 2147483647, -2147483647);
        // The typed number is bounded to the slider's own range, so a value above the maximum
        // selects the maximum.
        tbFreq->setValue(std::clamp(v, tbFreq->minimum(), tbFreq->maximum()));
        // QSlider signals nothing when its value stays the same. The direct call makes sure the
        // edit is rewritten with the divider in force, for example after a too large number typed
        // while the slider is already at its maximum.
        tbFreqChange();
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

// ---------------------------------------------------------------- rate options

void TScopeALL_F::ShowRateOptions() {
    // Shows either the rate choice or the low-rate sampling time, never both. The time edit is
    // disabled in both cases, and the rate choice is locked while ckOldScp is checked.
    const bool on = cbHighBaud->isChecked();
    rgHRate->setVisible(on);
    edLScpTime->setVisible(!on);
    lbLBaudTime->setVisible(!on);
    edLScpTime->setEnabled(false);
    rgHRate->setEnabled(!ckOldScp->isChecked());
}

void TScopeALL_F::cbHighBaudClick() {
    const bool on = cbHighBaud->isChecked();
    ShowRateOptions();
    // Leaving the high rate checks CH2 and CH4 again, since the higher of its two rates may have
    // unchecked them. rgHRateClick then settles the scope type.
    if (!on) {
        ckCh[1]->setChecked(true);
        ckCh[3]->setChecked(true);
        edLScpTime->setText("1");
    }
    rgHRateClick();
}

// Derives ScpInf.nScopeType from the option controls, but only within the family it already
// belongs to: the R7 and low-baud types in one group, the two T7 types in the other. Any other
// type is left alone. The channel boxes are adjusted along the way, because the higher rates run
// without CH2 and CH4.
void TScopeALL_F::rgHRateClick() {
    const int t = ScpInf.nScopeType;
    auto showBoxes = [&](bool on, bool runClick) {
        // Indices 1 and 3 are CH2 and CH4. With runClick the rules of ShowBoxClick are applied to
        // each in turn, on freshly read controls, so the second channel sees what the first one
        // changed.
        for (int i : {1, 3}) {
            ckCh[static_cast<std::size_t>(i)]->setChecked(on);
            if (runClick) {
                ReadControls();
                ShowBoxClick(i, rgHRate->ItemIndex() == 1, Controls, Ch[static_cast<std::size_t>(i)]);
                if (!on) Ch[static_cast<std::size_t>(i)].bUsed = 0;
                ApplyControls();
            }
        }
    };
    // Back from the higher rate: CH2 and CH4 are checked, and a channel the
    // higher rate refused is usable again (CH4 not while it carries the upper
    // half of a 32-bit CH2).
    auto restoreBoxes = [&] {
        showBoxes(true, false);
        ReadControls();
        for (std::size_t i : {1u, 3u}) {
            SCOPE_CH_CONTROLS& c = Controls[i];
            // A channel whose list is still enabled was not refused, so its bUsed is left as it
            // stands. Only the refused ones are switched back on.
            if ((i == 3 && Controls[1].b32Checked) || c.comboEnabled) continue;
            c.comboEnabled = c.adrEnabled = c.b32Enabled = true;
            Ch[i].bUsed = 1;
        }
        ApplyControls();
    };
    if (t == SCOPE_R7_OLD || t == SCOPE_R7_8K || t == SCOPE_R7_16K || t == SCOPE_LOW_BAUD) {
        // The order of these tests is the priority: the old scope wins over everything, then the
        // low rate, and only then does the choice between the two high rates count.
        if (ckOldScp->isChecked()) {
            ScpInf.nScopeType = SCOPE_R7_OLD;
        } else if (!cbHighBaud->isChecked()) {
            ScpInf.nScopeType = SCOPE_LOW_BAUD;
        } else if (rgHRate->ItemIndex() == 1) {
            showBoxes(false, false);
            ScpInf.nScopeType = SCOPE_R7_16K;
        } else {
            restoreBoxes();
            ScpInf.nScopeType = SCOPE_R7_8K;
        }
    } else if (t == SCOPE_T7_2K || t == SCOPE_T7_4K) {
        // cbHighBaud plays no part in this family. The type switches between SCOPE_T7_4K for item
        // 1 and SCOPE_T7_2K for anything else, including no selection.
        if (rgHRate->ItemIndex() == 1) {
            showBoxes(false, true);
            ScpInf.nScopeType = SCOPE_T7_4K;
        } else {
            restoreBoxes();
            ScpInf.nScopeType = SCOPE_T7_2K;
        }
    }
}

void TScopeALL_F::ckOldScpClick() {
    const bool old = ckOldScp->isChecked();
    // The rate choice is locked while the old scope is on, so item 0 is still selected when the
    // box is cleared again. With cbHighBaud checked, the type then returns to SCOPE_R7_8K rather
    // than the higher rate.
    if (old) rgHRate->SetItemIndex(0);
    ShowRateOptions();
    for (QComboBox* c : cbxCh) c->setCurrentIndex(-1);
    // The scope type has to be settled before the controls are read and given the defaults of the
    // chosen scope.
    rgHRateClick();
    ReadControls();
    SetR7DefaultItems(old, Controls, Items());
    ApplyControls();
}

// Makes the old-scope box visible; nothing is checked and the scope type stays as it is.
void TScopeALL_F::actOldScopeExecute() { ckOldScp->setVisible(true); }

// ---------------------------------------------------------------- fine tune and geometry

void TScopeALL_F::cbFineTuneClick() {
    // Turning fine tune on also checks both axes, so the view commands at first act on time and
    // value alike. The channel boxes only become usable here; their check marks are kept, and a
    // channel left unchecked is passed over by the view commands.
    const bool on = cbFineTune->isChecked();
    ckByTime->setChecked(on);
    ckByValue->setChecked(on);
    for (QCheckBox* b : cbCH_F) b->setEnabled(on);
    ckByTime->setEnabled(on);
    ckByValue->setEnabled(on);
    btTimeTune->setEnabled(on);
}

void TScopeALL_F::paImgResize() {
    // A resize during a capture is ignored here. Outside a capture the image follows the panel
    // only while cbImgRamge is checked.
    if (gScopeRunning.load() == 1) return;
    if (cbImgRamge->isChecked()) {
        LayoutScopeImage();
        DrawDSPData(0);
    }
}

void TScopeALL_F::cbImgRamgeClick() {
    // Checking the box goes through paImgResize and so does nothing during a capture. Clearing it
    // lays out and draws the image at once, with no such test.
    if (cbImgRamge->isChecked()) {
        paImgResize();
        return;
    }
    LayoutScopeImage();
    DrawDSPData(0);
}

// Assign Range: typed times and values become the channels' view. Positions
// are bounded to the samples each channel holds.
void TScopeALL_F::BitBtn1Click() {
    PushViewHistory(CurrentView(Items()));
    struct RANGE {
        double s, e, mx, mn;
    };
    // Two passes: all texts are parsed first and the views are written afterwards. Bad text in CH4
    // therefore leaves the views of CH1 to CH3 as they were.
    std::array<RANGE, 4> r{};
    for (std::size_t i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[i];
        if (!c.bUsed || !c.bShow) continue;
        double v[4];
        for (int k = 0; k < 4; ++k) {
            if (!ParseNumber(S(edRange[i][static_cast<std::size_t>(k)]->text()), v[k])) {
                ShowMsg(GetFormMsg(kForm, 39, "Input error!"));
                return;
            }
        }
        // Typed times and values are divided back to positions and raw samples. With dDSP_Data_Ts
        // = 0.5 a start of 100 becomes position 200, and with a scale of 0.1 a maximum of 50
        // becomes 500. A zero step or scale counts as 1, which avoids the division and takes the
        // number as typed.
        const double ts = dDSP_Data_Ts != 0 ? dDSP_Data_Ts : 1.0;
        const double sc = c.dCH_Scaler != 0 ? c.dCH_Scaler : 1.0;
        r[i] = {v[0] / ts, v[1] / ts, v[2] / sc, v[3] / sc};
    }
    for (std::size_t i = 0; i < 4; ++i) {
        CSCP_CHITEM_II& c = Ch[i];
        if (!c.bUsed || !c.bShow) continue;
        // An empty queue gives 0 here, so both ends of the view fall on position 0.
        const double last = std::max(Que[i].Count() - 1, 0);
        c.start = static_cast<std::int32_t>(std::clamp(r[i].s, 0.0, last));
        c.end = static_cast<std::int32_t>(std::clamp(r[i].e, 0.0, last));
        // The bound lies just inside the 64-bit range; converting a larger double to an integer
        // would be undefined.
        c.MaxV = static_cast<std::int64_t>(std::clamp(r[i].mx, -9.2e18, 9.2e18));
        c.MinV = static_cast<std::int64_t>(std::clamp(r[i].mn, -9.2e18, 9.2e18));
    }
    DrawDSPData(0);
}

// Turns the exception of the range check into a false result. On failure out is not written, so a
// caller may keep what it had.
bool TScopeALL_F::ParseNumber(const std::string& text, double& out) {
    try {
        out = CheckFloatRange(Trim(text), 1e300, -1e300);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- stop condition

void TScopeALL_F::EnableStopControls() {
    const bool on = cbEnableStopMode->isChecked();
    rdgpChannel->setEnabled(on);
    rdgpOperation->setEnabled(on);
    edValue->setEnabled(on);
    edLastingTime->setEnabled(on);
}

void TScopeALL_F::cbEnableStopModeClick() {
    const bool on = cbEnableStopMode->isChecked();
    EnableStopControls();
    // StopRec is filled afresh on each click, whether the box was checked or cleared. Texts edited
    // later do not reach it through this method until the box is clicked again.
    StopRec.bEnable = on ? 1 : 0;
    // An index of -1, nothing selected, counts as the first entry.
    StopRec.nCh = std::max(0, rdgpChannel->ItemIndex());
    StopRec.nOperation = std::max(0, rdgpOperation->ItemIndex());
    double v = 0;
    // Rejected text brings a message and leaves the earlier number in StopRec; the other fields
    // are taken over regardless. The lasting time below behaves in the same way.
    if (ParseNumber(S(edValue->text()), v))
        StopRec.dValue = v;
    else
        ShowMsg("Stop Mode Value Error!");
    try {
        StopRec.nLastingMs = CheckIntRange(S(edLastingTime->text()), 2147483647, -2147483647);
    } catch (const std::exception&) {
        ShowMsg("Stop Mode Lasting Error! It must be an interger!");
    }
}

// ---------------------------------------------------------------- monitor timer

void TScopeALL_F::tmrMON_HTimer() {
    // While online the tick repeats the P3-08 value for devices that need it; once the link is
    // gone it puts the window back to its stopped state and ends the timer.
    if (gOnLine.load()) {
        const std::int32_t code = Device.DeviceTypeCode();
        if ((code == DEV_R7 && Stream.firmwareWord < 1013) || code == DEV_T7) {
            auto comm = GetComm();
            // The write does not wait for a reply, so the label's colour shows only whether the
            // request went out: green 0x008000 when it did, red 0x0000FF when it failed or there
            // was no link object.
            const bool sent = comm && comm->Write_1_NoReply(0x0310, static_cast<std::uint16_t>(Stream.p308On));
            QPalette p = lbTmrInf->palette();
            p.setColor(QPalette::WindowText, ColourOf(sent ? 0x008000 : 0x0000FF));
            lbTmrInf->setPalette(p);
        }
        return;
    }
    gScopeRunning = 0;
    bbRun->setText("Run");
    SetStateColour(0x808000);
    // Stopping the timer here keeps the offline branch from running again on each tick.
    tmrMON_H->stop();
}

// ---------------------------------------------------------------- developer view and dumps

void TScopeALL_F::actDataInfExecute() {
    const bool v = !bDebugInf;
    bDebugInf = v;
    lbTmrInf->setVisible(v);
    const std::initializer_list<QWidget*> tools{cbShowInPoint,  bbMinusPoint, stMinusInf,
                                                bbFindRepPoint, bbShowPoints, Memo3};
    for (QWidget* w : tools)
        w->setVisible(v);
    // The tab is flipped from its own current state, unlike the tools above, which are set from v.
    PageControl2->setTabVisible(PageControl2->indexOf(tsRep),
                                !PageControl2->isTabVisible(PageControl2->indexOf(tsRep)));
    cbXYimg->setVisible(v);
    // isHidden tells whether the widget itself was hidden. isVisible would also be false while a
    // parent is not shown, and the window would then be fitted when nothing had changed.
    if (PageControl1->isHidden() == v) {
        PageControl1->setVisible(v);
        // The developer pages come below the channels: the window grows by
        // their height as far as the window area lets it (the rest scrolls).
        FitWindowArea();
    }
    cbScopeTypeChange();
}

// The dump methods only collect rows; the button handlers send them to the log, so the rows can
// also be used elsewhere.
std::vector<std::string> TScopeALL_F::DumpChannels() const {
    std::vector<std::string> out;
    char b[160];
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        // The index is given in decimal and hex, so -1 appears as -1(0xFFFFFFFF). snprintf cuts a
        // row that would exceed the buffer.
        std::snprintf(b, sizeof b, "CH%d Ext=%d, idx=%d(0x%X),  nIdxCmd=%d(0x%X), Tag=%d scale=%s", i + 1,
                      c.ExtItem() ? 1 : 0, c.nIdx, static_cast<unsigned>(c.nIdx), c.nIdxCmd,
                      static_cast<unsigned>(c.nIdxCmd), Controls[static_cast<std::size_t>(i)].comboTag,
                      Num(c.dCH_Scaler).c_str());
        out.push_back(b);
    }
    out.push_back("dDSP_Data_Ts=" + Num(dDSP_Data_Ts));
    auto counters = [&](const char* head, std::int32_t* v) {
        std::string line = head;
        // A null counter array leaves just the heading. Otherwise 20 entries are read, so the
        // array behind the pointer must hold at least that many.
        for (int j = 0; v && j < 20; ++j) line += "[" + std::to_string(j) + "]=" + std::to_string(v[j]) + ", ";
        out.push_back(line);
    };
    // Without a link object the two counter rows are left out altogether.
    if (auto comm = GetComm()) {
        counters("nErrs=> ", comm->GetErrCounters());
        counters("ZRW=>", comm->GetStatCounters());
    }
    return out;
}

std::vector<std::string> TScopeALL_F::DumpSetting() const {
    std::vector<std::string> out{"------", "nP308_on=" + std::to_string(Stream.p308On)};
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        out.push_back("CH" + std::to_string(i + 1) + ", bUse=" + std::to_string(c.bUsed) +
                      ", nIdx=" + std::to_string(c.nIdx) + ", nChFlag=" + std::to_string(c.nChFlag) +
                      ", bChFlag.bByAdr=" + std::to_string(c.ByAdr()) +
                      ", bChFlag.bExtItem=" + std::to_string(c.ExtItem()) +
                      ", bChFlag.bB32=" + std::to_string(c.B32()) + ", asMonSection=" + c.asMonSection);
    }
    out.push_back("DSP_DATA_TS_1K=1");
    out.push_back("[ScpInf Inf.]");
    out.push_back("ScpInf->nFlag=" + std::to_string(ScpInf.nFlag));
    out.push_back("ScpInf->nScopeSec=" + std::to_string(ScpInf.nScopeSec));
    out.push_back("ScpInf->nScopeType=" + std::to_string(ScpInf.nScopeType));
    out.push_back("ScpInf->nTrigType=" + std::to_string(ScpInf.nTrigType));
    out.push_back("ScpInf->nTrgLevel=" + std::to_string(ScpInf.nTrgLevel));
    out.push_back("ScpInf->nCatchFreqFT=" + std::to_string(ScpInf.nCatchFreqFT));
    out.push_back("ScpInf->nCatchPoins=" + std::to_string(ScpInf.nCatchPoins));
    out.push_back("ScpInf->nAssignBaud=" + std::to_string(ScpInf.nAssignBaud));
    out.push_back("ScpInf->nH_L_Baud_old=" + std::to_string(ScpInf.nH_L_Baud_old));
    out.push_back("ScpInf->nL_T_Unit=" + std::to_string(ScpInf.nL_T_Unit));
    // These rows number the channels from 0, so ch0 here is the CH1 of the rows above.
    for (int i = 0; i < 4; ++i)
        out.push_back("ch" + std::to_string(i) + ", d_x=" + Num(Ch[static_cast<std::size_t>(i)].d_X));
    return out;
}

std::vector<std::string> TScopeALL_F::DumpChannelInfo() const {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        out.push_back("CH" + std::to_string(i + 1) + " information===============");
        out.push_back("bUsed=" + std::to_string(c.bUsed) + ", bShow=" + std::to_string(c.bShow));
        out.push_back("nIdx=" + std::to_string(c.nIdx) + ", nI=" + std::to_string(c.nI));
        out.push_back("nIdxCmd=" + std::to_string(c.nIdxCmd) + ", nChFlag=" + std::to_string(c.nChFlag));
        out.push_back("dCH_Scaler" + Num(c.dCH_Scaler) + ", nAssignedAdrV=" + std::to_string(c.nAssignedAdrV));
        out.push_back("asChName=" + c.asChName + ", asFormat=" + c.asFormat);
    }
    return out;
}

void TScopeALL_F::ToolButton12Click() {
    for (const std::string& l : DumpChannels()) Log(l);
}
void TScopeALL_F::ToolButton13Click() {
    for (const std::string& l : DumpSetting()) Log(l);
}
void TScopeALL_F::Button2Click() {
    for (const std::string& l : DumpChannelInfo()) Log(l);
}

bool TScopeALL_F::eventFilter(QObject* o, QEvent* e) {
    // The call is queued so that the layout work runs after the panel has finished its resize
    // instead of from inside it. The event itself is passed on as usual, and a call still waiting
    // is dropped if this window is destroyed.
    if (o == paImg && e->type() == QEvent::Resize)
        QMetaObject::invokeMethod(
            this, [this] { paImgResize(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- the stop-condition dialog

TScopeStop_F::TScopeStop_F(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog");
    setWindowTitle("Dialog");
    resize(492, 313);
    auto* l = new QGridLayout(this);
    rdgpChannel = new CRadioGroup("rdgpChannel", "Channel : ", {"Channel 1", "Channel 2"}, this, 2);
    // The position in the list is the stored Operation: 0 for >=, 1 for =, 2 for <=. Reordering
    // the entries would change the meaning of numbers already held.
    rdgpOperation = new CRadioGroup("rdgpOperation", "Operation : ", {">=", "=", "<="}, this, 3);
    edValue = new QLineEdit(this);
    edValue->setObjectName("edValue");
    edLastingTime = new QLineEdit(this);
    edLastingTime->setObjectName("edLastingTime");
    bbOK = new QPushButton("OK", this);
    bbOK->setObjectName("bbOK");
    l->addWidget(rdgpChannel, 0, 0, 1, 2);
    l->addWidget(rdgpOperation, 1, 0, 1, 2);
    l->addWidget(new QLabel("Stop Value :", this), 2, 0);
    l->addWidget(edValue, 2, 1);
    l->addWidget(new QLabel("Lasting (ms) :", this), 3, 0);
    l->addWidget(edLastingTime, 3, 1);
    l->addWidget(bbOK, 4, 1);
    connect(bbOK, &QPushButton::clicked, this, [this] { bbOKClick(); });
}

// Copies the four fields into the controls. showEvent runs it on each show, so edits left behind
// by a cancelled dialog do not come back.
void TScopeStop_F::FormActivate() {
    rdgpChannel->SetItemIndex(Channel);
    rdgpOperation->SetItemIndex(Operation);
    edValue->setText(QString::number(Value, 'g', 15));
    edLastingTime->setText(QString::number(LastingMs));
}

// Both texts are checked before any field is written. If either throws, for instance on a lasting
// time of 20001, all four fields keep their values, the dialog stays open and the result is false.
bool TScopeStop_F::bbOKClick() {
    try {
        const double v = CheckFloatRange(S(edValue->text()), 99999999999.0, -9999999999.0);
        const int t = CheckIntRange(S(edLastingTime->text()), 20000, 0);
        // With no button selected the index is -1, which is stored as the first entry.
        Channel = std::max(0, rdgpChannel->ItemIndex());
        Operation = std::max(0, rdgpOperation->ItemIndex());
        Value = v;
        LastingMs = t;
    } catch (const std::exception& e) {
        gLastError = e.what();
        ShowMsg(e.what());
        return false;
    }
    accept();
    return true;
}

void TScopeStop_F::showEvent(QShowEvent* e) {
    // The controls are filled before the base class handles the event, so the dialog appears with
    // the current fields.
    FormActivate();
    QDialog::showEvent(e);
}

}  // namespace kivo
