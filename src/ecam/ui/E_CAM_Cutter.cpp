// The cam editor's rotary cutter page: the diameter and circumference pairs,
// the L range, the speed range of the dynamic-sync method, the direct P5-84,
// and the Cutting and Cutting II generators with their K slider.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTableWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QTableView>
#include <cmath>

#include "ecam/CamTransfer.h"
#include "ecam/CutterTables.h"
#include "link/ComLock.h"
#include "ecam/ui/E_CAM.h"
#include "ecam/ui/ECAM_FastInput.h"
#include "ecam/ui/CamTextModel.h"
#include "motion/ui/CategoryList.h"
#include "params_ui/ParaForm.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

bool Num(const QLineEdit* e, double& v) {
    std::string why;
    return CamParseFloat(S(e->text()), v, why);
}
bool Int(const QLineEdit* e, std::int32_t& v) {
    std::string why;
    return CamParseInt(S(e->text()), v, why);
}

// Sets a flag for the life of a handler.
class Lock {
public:
    explicit Lock(bool& flag) : flag_(flag) { flag_ = true; }
    ~Lock() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

void TE_CAM_F::edD1Change() {
    if (bInputLock) return;
    Lock lock(bInputLock);
    double d1 = 0;
    std::int32_t knives = 0;
    // A knife count below 1 or a zero diameter has no pitch: nothing derived changes.
    if (!Num(edD1, d1) || !Int(edKnifeNo, knives) || knives < 1 || d1 == 0) {
        stLrange->setText(kCutterRangeUnknown);
        return;
    }
    dLd1 = d1 * kCutterPi;
    edLd1->setText(Q(CutterFixed3(dLd1)));
    dLk = dLd1 / knives;
    stLrange->setText(Q(CutterRangeText(dRatioMin, dRatioMax, dLk)));
    edBigLChange();
}

bool TE_CAM_F::edLd1Change() {
    if (bInputLock) return false;
    Lock lock(bInputLock);
    double ld1 = 0;
    std::int32_t knives = 0;
    if (!Num(edLd1, ld1) || !Int(edKnifeNo, knives) || knives < 1 || ld1 == 0) {
        stLrange->setText(kCutterRangeUnknown);
        return false;
    }
    dLd1 = ld1;
    edD1->setText(Q(CutterFixed3(dLd1 * kCutterInvPi)));
    dLk = dLd1 / knives;
    CutterRatioIn in;
    in.method = cbCreateTable->currentIndex();
    // The ratios typed on the parameter dialog's L range page hold while its box is checked.
    if (ParaForm_F && ParaForm_F->cbECAM_Lrange && ParaForm_F->cbECAM_Lrange->isChecked()) {
        std::string why;
        in.custom = CamParseFloat(S(ParaForm_F->edL_min->text()), in.customMin, why) &&
                    CamParseFloat(S(ParaForm_F->edL_max->text()), in.customMax, why);
    }
    std::int32_t n = 0, ss = 0, s2 = 0, s3 = 0;
    if (in.method == kCamWayDynSync) {
        if (!Int(edAreaNo, n) || !Int(edPSS, ss) || !Int(edPS2, s2) || !Int(edPS3, s3)) return false;
        in.n = n;
        in.ss = ss;
        in.s2 = s2;
        in.s3 = s3;
    }
    std::string err;
    if (!CutterLRatios(in, dRatioMin, dRatioMax, err)) {
        gLastError = err;
        return false;
    }
    stLrange->setText(Q(CutterRangeText(dRatioMin, dRatioMax, dLk)));
    if (in.method == kCamWayDynSync) {
        double bigL = 0;
        std::string text;
        if (Num(edBigL, bigL) && CutterSpeedText(dRatioMax, knives, std::trunc(bigL), dLd1, text))
            stVcp->setText(Q(text));
    }
    return true;
}

void TE_CAM_F::edD2Change() {
    if (bInputLock) return;
    Lock lock(bInputLock);
    double d2 = 0;
    if (!Num(edD2, d2)) return;
    dLd2 = d2 * kCutterPi;
    edLd2->setText(Q(CutterFixed3(dLd2)));
}

void TE_CAM_F::edLd2Change() {
    if (bInputLock) return;
    Lock lock(bInputLock);
    double ld2 = 0;
    if (!Num(edLd2, ld2)) return;
    dLd2 = ld2;
    edD2->setText(Q(CutterFixed3(dLd2 * kCutterInvPi)));
}

void TE_CAM_F::edBigLChange() {
    if (cbCreateTable->currentIndex() != kCamWayDynSync) return;
    double bigL = 0, ld1 = 0;
    std::int32_t knives = 0;
    std::string text;
    if (!Num(edBigL, bigL) || !Num(edLd1, ld1) || !Int(edKnifeNo, knives) ||
        !CutterSpeedText(1.886, knives, std::trunc(bigL), ld1, text)) {
        gLastError = "Cutter Input Error! \n" + S(edBigL->text());
        return;
    }
    stVcp->setText(Q(text));
}

void TE_CAM_F::MarkEntry(QLineEdit* entered) {
    const std::pair<QLineEdit*, QLineEdit*> pairs[] = {{edD1, edLd1}, {edD2, edLd2}};
    for (auto [a, b] : pairs) {
        if (entered != a && entered != b) continue;
        QLineEdit* other = entered == a ? b : a;
        entered->setStyleSheet("background-color: #FFFFFF");
        other->setStyleSheet("background-color: #DAECDB");
    }
}

bool TE_CAM_F::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        for (QLineEdit* box : {edD1, edLd1, edD2, edLd2})
            if (o == box) MarkEntry(box);
        for (QLineEdit* box : {edPS1, edPS2, edPS3, edPSS, edSysAdd})
            if (o == box) edPS1Enter();
        if (o == edAreaNo) edAreaNoEnter();
    }
    if (sgM && o == sgM->viewport()) {
        if (e->type() == QEvent::MouseMove) {
            const QPointF at = static_cast<QMouseEvent*>(e)->position();
            sgMMouseMove(static_cast<int>(at.x()), static_cast<int>(at.y()));
        } else if (e->type() == QEvent::Leave) {
            paHint->hide();
        }
    }
    if (sgM && o == sgM && e->type() == QEvent::FocusOut) paHint->hide();
    return QWidget::eventFilter(o, e);
}

void TE_CAM_F::stLrangeDblClick() {
    TParaForm_F* d = CreateParaForm(nullptr);
    d->ECamLMin = dRatioMin;
    d->ECamLMax = dRatioMax;
    if (d->OpenParaDlg(201) == 1) {
        double lo = 0, hi = 0;
        std::string why;
        if (d->cbECAM_Lrange->isChecked()) {
            if (CamParseFloat(S(d->edL_min->text()), lo, why) && CamParseFloat(S(d->edL_max->text()), hi, why)) {
                dRatioMin = lo;
                dRatioMax = hi;
            } else {
                ShowMsg(why);
                return;
            }
        } else if (cbCreateTable->currentIndex() == kCamWayCuttingII) {
            dRatioMin = 0.07;
            dRatioMax = 2.5;
        } else {
            dRatioMin = 0.3;
            dRatioMax = 3.0;
        }
    }
    stLrange->setText(Q(CutterRangeText(dRatioMin, dRatioMax, dLk)));
}

void TE_CAM_F::tbPWClick() {
    DeviceID dev;
    std::string err;
    const CamDriveCall call;
    // The identity and the model check; the lock is given back before the dialog.
    if (!CamOpenDrive(dev, err)) {
        CamSayFailure(err, call);
        return;
    }
    UnlockCom();
    CreateParaForm(nullptr)->OpenParaDlg(110);
}

void TE_CAM_F::bbSetPuClick() {
    TECAM_FastInput_F& d = FastInputDialog();
    if (RunFastInput(d.tsPuEdit)) edPu->setText(d.stPu->text());
}

void TE_CAM_F::cbHaveP584Click() {
    const bool free = !cbHaveP584->isChecked();
    for (QLineEdit* e : {edD2, edLd2, edEncoderPs}) e->setEnabled(free);
    edP584Change();
}

void TE_CAM_F::edP584Change() {
    const int way = cbCreateTable->currentIndex();
    double p584 = 0;
    if (!Num(edP584, p584)) return;
    if ((way == kCamWayCutting || way == kCamWayCuttingII || way == kCamWayDynSync) && cbHaveP584->isChecked()) {
        double bigL = 0;
        if (Num(edBigL, bigL) && bigL != 0) edPulseM->setText(Q(CutterFixed3(p584 / bigL)));
    } else if (way == kCamWayPrinter) {
        double pl = 0, bl = 0;
        std::string why;
        auto cell = [this](int r) { return veCutPtr->item(r, 1) ? S(veCutPtr->item(r, 1)->text()) : std::string(); };
        if (CamParseFloat(cell(2), pl, why) && CamParseFloat(cell(3), bl, why) && pl + bl != 0)
            edPulseM->setText(Q(CutterFixed3(p584 / (pl + bl))));
    }
}

bool TE_CAM_F::ReadCutterInputs(int method, CutterIn& in) {
    in.method = method;
    in.haveP584 = cbHaveP584->isChecked();
    struct IntBox {
        QLineEdit* box;
        std::int32_t* out;
    };
    struct NumBox {
        QLineEdit* box;
        double* out;
        bool needed;
    };
    std::string why;
    for (IntBox b : {IntBox{edGearA, &in.gearA}, IntBox{edGearB, &in.gearB}, IntBox{edKnifeNo, &in.knifeNo}})
        if (!CamParseInt(S(b.box->text()), *b.out, why)) return gLastError = "Cutter Input Error! \n" + why, false;
    for (NumBox b : {NumBox{edEncoderPs, &in.encoderPls, !in.haveP584}, NumBox{edLd2, &in.dLd2, !in.haveP584},
                     NumBox{edPu, &in.pu, true}, NumBox{edBigL, &in.bigL, true}, NumBox{edVcp, &in.vcp, true},
                     NumBox{edP584, &in.p584, in.haveP584}})
        if (b.needed && !CamParseFloat(S(b.box->text()), *b.out, why))
            return gLastError = "Cutter Input Error! \n" + why, false;
    edLd1Change();
    if (!CamParseFloat(S(edLd1->text()), in.dLd1, why)) return gLastError = "Cutter Input Error! \n" + why, false;
    in.minRatio = dRatioMin;
    in.maxRatio = dRatioMax;
    return true;
}

void TE_CAM_F::ShowCutterRun(const CutterIn& in, const CutterRun& r) {
    for (int i = 0; i < static_cast<int>(r.row.size()) && i + 1 < sgCAMtable->columnCount(); ++i) {
        if (!sgCAMtable->item(2, i + 1)) sgCAMtable->setItem(2, i + 1, new QTableWidgetItem);
        sgCAMtable->item(2, i + 1)->setText(Q(r.row[static_cast<std::size_t>(i)]));
    }
    if (in.method != kCamWayCuttingII) {
        stKmin->setText(Q(CamFloatText(r.k.kMin)));
        stKmax->setText(Q(CamFloatText(r.k.kMax)));
    }
    if (!in.haveP584) edEncoderPs->setText(Q(CamFloatText(in.encoderPls)));
    edPulseS->setText(Q(r.pulseS));
    edPulseM->setText(Q(r.pulseM));
    edGearA->setText(QString::number(in.gearA));
    edGearB->setText(QString::number(in.gearB));
    edKnifeNo->setText(QString::number(in.knifeNo));
    edPu->setText(Q(CamFloatText(in.pu)));
    edBigL->setText(Q(CamFloatText(in.bigL)));
    edVcp->setText(Q(CamFloatText(in.vcp)));
    sgCutterRlt->setColumnWidth(2, 160);
    for (int i = 0; i < static_cast<int>(r.result.size()); ++i)
        for (int c = 0; c < 3; ++c) {
            if (!sgCutterRlt->item(i + 1, c)) sgCutterRlt->setItem(i + 1, c, new QTableWidgetItem);
            sgCutterRlt->item(i + 1, c)->setText(Q(r.result[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)]));
        }
    Label11->setText(Q(CamFloatText(r.r)));
    if (in.method == kCamWayCuttingII) {
        Label12->setText(Q("K=" + CamFloatText(r.k.k)));
        Label13->setText(Q("Vr*R=" + CamFloatText(r.vr * r.r)));
    }
}

bool TE_CAM_F::RunCutter(int method) {
    gCutterGenerating = true;
    struct Clear {
        ~Clear() { gCutterGenerating = false; }
    } clear;
    CutterIn in;
    CutterRun run;
    std::string err;
    // Every input is read and the table computed before the grid is touched.
    if (!ReadCutterInputs(method, in)) return false;
    if (!CutterGenerate(in, run, err)) {
        gLastError = err;
        return false;
    }
    edP519->setText(IsDecimalComma() ? "1,000" : "1.000");
    nImgFrom = method == kCamWayCuttingII ? 4 : 3;
    edAreaNo->setText(method == kCamWayCuttingII ? "7" : "6");
    if (!InitCamTable()) {
        gLastError = "InitTalbe() Failed!" + gLastError.get();
        return false;
    }
    if (!in.haveP584) {
        edP584->setText(Q(run.p584));
        edP583->setText("1");
    }
    m_cutterIn = in;
    m_cutterRun = run;
    ShowCutterRun(in, run);
    bbDrawClick();
    gbK->setEnabled(true);
    tbK->setRange(static_cast<int>(std::trunc(run.k.kMin * 1000)), static_cast<int>(std::trunc(run.k.kMax * 1000)));
    tbK->setValue(static_cast<int>(std::trunc(run.k.k * 1000)));
    edK->setText(Q(CutterFixed3(run.k.k)));
    if (method == kCamWayCuttingII) {
        stKmin->setText(Q(CutterFixed3(tbK->minimum() * 0.001)));
        stKmax->setText(Q(CutterFixed3(tbK->maximum() * 0.001)));
    }
    gbK->show();
    return true;
}

bool TE_CAM_F::CreateRotaryCutterTable() { return RunCutter(kCamWayCutting); }
bool TE_CAM_F::CreateRotaryCutterTable_II() { return RunCutter(kCamWayCuttingII); }

void TE_CAM_F::tbKChange() {
    if (gCutterGenerating) return;
    const double k = tbK->value() * 0.001;
    edK->setText(Q(CutterFixed3(k)));
    if (nImgFrom == 3 || nImgFrom == 4) {
        std::string err;
        CutterRun run = m_cutterRun;
        if (CutterFill(m_cutterIn, k, run, err)) {
            m_cutterRun = run;
            ShowCutterRun(m_cutterIn, run);
        } else {
            ShowMsg(err);
        }
    }
    bbDrawClick();
}

}  // namespace kivo

namespace kivo {

namespace {

std::string VeCell(const QTableWidget* t, int r) { return t->item(r, 1) ? S(t->item(r, 1)->text()) : std::string(); }

}  // namespace

void TE_CAM_F::ShowSyncRun(const CutterSyncRun& run, bool haveP584) {
    stCutIVinf->setStyleSheet("color: black");
    stCutIVinf->setText(Q(run.infoText));
    for (int i = 0; i < static_cast<int>(run.row.size()) && i + 1 < sgCAMtable->columnCount(); ++i) {
        if (!sgCAMtable->item(2, i + 1)) sgCAMtable->setItem(2, i + 1, new QTableWidgetItem);
        sgCAMtable->item(2, i + 1)->setText(Q(run.row[static_cast<std::size_t>(i)]));
    }
    if (!haveP584) {
        edEncoderPs->setText(Q(run.encoderText));
        edP584->setText(Q(run.p584));
        edP583->setText("1");
    }
    edPulseS->setText(Q(run.pulseS));
    edPulseM->setText(Q(run.pulseM));
    ckY_V0->setChecked(false);
    bbDrawClick();
}

bool TE_CAM_F::CreateDynamicSyncTable() {
    nSyncBusy = 3;
    struct Idle {
        int& busy;
        ~Idle() { busy = 0; }
    } idle{nSyncBusy};
    CutterSyncIn in;
    std::string why;
    in.haveP584 = cbHaveP584->isChecked();
    std::int32_t n = 0, ss = 0, s2 = 0, s3 = 0;
    const bool ok = CamParseInt(S(edAreaNo->text()), n, why) && CamParseInt(S(edPSS->text()), ss, why) &&
                    CamParseInt(S(edPS2->text()), s2, why) && CamParseInt(S(edPS3->text()), s3, why) &&
                    CamParseFloat(S(edLd1->text()), in.dLd1, why) && CamParseInt(S(edBigL->text()), in.bigL, why) &&
                    CamParseInt(S(edGearA->text()), in.gearA, why) && CamParseInt(S(edGearB->text()), in.gearB, why) &&
                    CamParseInt(S(edKnifeNo->text()), in.knifeNo, why) && CamParseFloat(S(edPu->text()), in.pu, why) &&
                    (in.haveP584 || CamParseFloat(S(edEncoderPs->text()), in.encoderPls, why)) &&
                    CamParseFloat(S(edLd2->text()), in.dLd2, why) && CamParseFloat(S(edVcp->text()), in.vcp, why) &&
                    (!in.haveP584 || CamParseFloat(S(edP584->text()), in.p584, why));
    if (!ok) {
        gLastError = why;
        return false;
    }
    in.n = n;
    in.ss = ss;
    in.s2 = s2;
    in.s3 = s3;
    CutterSyncRun run;
    std::string err;
    if (!CutterDynamicSync(in, run, err)) {
        if (!run.zonesText.empty()) stCutIVinf->setText(Q(run.zonesText));
        gLastError = err;
        return false;
    }
    if (run.warn)
        ShowMsg(GetMsg("E_CAM_F", 68,
                       "The ratio of cut lingth is not between the recommended range, it would result in the "
                       "incorrect table value!") +
                " \n" +
                GetMsg("E_CAM_F", 69, "Please input the recommended value of  cut length or Speed Compensation."));
    nImgFrom = 5;
    if (!InitCamTable()) {
        gLastError = "InitTalbe() Failed!" + gLastError.get();
        return false;
    }
    m_lastSync = run;
    ShowSyncRun(run, in.haveP584);
    return true;
}

bool TE_CAM_F::CreateCutterPrinterTable() {
    nSyncBusy = 2;
    struct Idle {
        int& busy;
        ~Idle() { busy = 0; }
    } idle{nSyncBusy};
    CutterPrinterIn in;
    std::string why;
    in.haveP584 = cbHaveP584->isChecked();
    std::int32_t n = 0, enc = 0;
    const bool ok =
        CamParseInt(S(edAreaNo->text()), n, why) && CamParseInt(VeCell(veCutPtr, 4), in.gearA, why) &&
        CamParseInt(VeCell(veCutPtr, 5), in.gearB, why) &&
        (in.haveP584 || CamParseInt(VeCell(veCutPtr, 8), enc, why)) && CamParseFloat(VeCell(veCutPtr, 6), in.pu, why) &&
        CamParseFloat(VeCell(veCutPtrAdv, 1), in.deg1, why) && CamParseFloat(VeCell(veCutPtrAdv, 2), in.degS, why) &&
        CamParseFloat(VeCell(veCutPtrAdv, 3), in.degA, why) && CamParseFloat(VeCell(veCutPtr, 9), in.d2, why) &&
        CamParseFloat(VeCell(veCutPtr, 2), in.pl, why) && CamParseFloat(VeCell(veCutPtr, 3), in.bl, why) &&
        CamParseFloat(VeCell(veCutPtr, 7), in.d1, why) &&
        (!in.haveP584 || CamParseFloat(S(edP584->text()), in.p584, why));
    if (!ok) {
        gLastError = why;
        return false;
    }
    in.n = n;
    in.encoderPls = enc;
    in.shifted = cbCutPtrModifyY->isChecked();
    CutterSyncRun run;
    std::string err;
    if (!CutterPrinter(in, run, err)) {
        if (!run.zonesText.empty()) stCutIVinf->setText(Q(run.zonesText));
        gLastError = err;
        return false;
    }
    nImgFrom = 7;
    if (!InitCamTable()) {
        gLastError = "InitTalbe() Failed!" + gLastError.get();
        return false;
    }
    StaticText20->setText(QString::number(run.shift));
    m_lastSync = run;
    ShowSyncRun(run, in.haveP584);
    return true;
}

void TE_CAM_F::edPS1Change() {
    if (nSyncBusy != 0) return;
    nSyncBusy = 1;
    struct Idle {
        int& busy;
        ~Idle() { busy = 0; }
    } idle{nSyncBusy};
    std::int32_t n = 0, ps1 = 0, ps2 = 0, ps3 = 0, pss = 0;
    double sysAdd = 0, pl = 0, ld2 = 0;
    std::string why;
    CutterPreview pv;
    bool ok = false;
    if (cbCreateTable->currentIndex() == kCamWayPrinter) {
        ok = CamParseInt(S(edAreaNo->text()), n, why) && CamParseFloat(S(edSysAdd->text()), sysAdd, why) &&
             CamParseInt(S(edPS1->text()), ps1, why) && CamParseInt(S(edPSS->text()), pss, why) &&
             CamParseFloat(S(edPL->text()), pl, why) && CamParseFloat(S(edLd2->text()), ld2, why) &&
             CutterPrinterPreview(n, sysAdd, ps1, pss, pl, ld2, pv, why);
        if (ok) edPS3->setText(QString::number(pv.ps3));
    } else {
        ok = CamParseInt(S(edAreaNo->text()), n, why) && CamParseInt(S(edPS2->text()), ps2, why) &&
             CamParseInt(S(edPS3->text()), ps3, why) && CamParseInt(S(edPSS->text()), pss, why) &&
             CutterDegreePreview(n, ps2, ps3, pss, pv);
        if (ok) {
            edPS1->setText(QString::number(pv.ps1));
            stPS4->setText(edPS2->text());
            stPS5->setText(edPS1->text());
        }
    }
    if (!ok) {
        stCutIVinf->setStyleSheet("color: red");
        stCutIVinf->setText(Q(why));
        return;
    }
    edNN1->setText(QString::number(pv.nn1));
    edNN2->setText(QString::number(pv.nn2));
    edNN3->setText(QString::number(pv.nn3));
    edNNS->setText(QString::number(pv.nns));
    stCutIVinf->setStyleSheet("color: black");
    stCutIVinf->clear();
}

void TE_CAM_F::edPS1Enter() {
    edAreaNo->setEnabled(true);
    for (QLineEdit* e : {edNN1, edNN2, edNN3, edNNS}) e->setEnabled(false);
}

void TE_CAM_F::edAreaNoEnter() {
    if (cbCreateTable->currentIndex() == kCamWayDynSync) edPS1Enter();
}

void TE_CAM_F::DrawDynamicSyncSketch() {
    QPainter p(&imgCutIV);
    p.fillRect(imgCutIV.rect(), QColor(0xFF, 0xDF, 0xD0));
    CutterSyncRun run;
    std::string err;
    if (!CutterSketchExample(run, err) || run.h.size() < 2) {
        p.setPen(Qt::black);
        p.drawText(0, p.fontMetrics().ascent(), Q(err));
        cutIVView->update();
        return;
    }
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    p.drawLine(10, 50, 10, 180);
    p.drawLine(10, 180, 470, 180);
    const int n = static_cast<int>(run.h.size()) - 1;
    const int xs = 460 / n;
    double lo = run.h[0], hi = run.h[0];
    for (int i = 0; i < n; ++i)
        for (double v : {run.h[static_cast<std::size_t>(i)], run.s[static_cast<std::size_t>(i)]}) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    const double scale = hi > lo ? 120 / (hi - lo) : 1;
    auto x = [&](int i) { return static_cast<int>(std::trunc(i * xs + 10)); };
    auto y = [&](double v) { return static_cast<int>(std::trunc((hi - v) * scale + 50)); };
    auto curve = [&](const std::vector<double>& v, const QColor& colour) {
        QPolygon poly;
        poly << QPoint(10, y(v[0]));
        for (int i = 1; i < n; ++i) poly << QPoint(x(i), y(v[static_cast<std::size_t>(i)]));
        p.setPen(QPen(colour, 1));
        p.drawPolyline(poly);
    };
    curve(run.h, colV);
    curve(run.s, colV0);
    const CutterZones& z = run.z;
    QPen dotted(Qt::black, 1, Qt::DotLine);
    auto vline = [&](int at, int top, int bottom) {
        p.setPen(dotted);
        p.drawLine(at, top, at, bottom);
    };
    vline(x(z.ns1), 40, 180);
    vline(x(z.ns1 + z.ns2), 40, 180);
    const int x3 = x(z.ns1 + z.ns2 + z.nsS), x2 = x(z.ns1 + z.ns2);
    vline(x3, 40, 100);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    p.drawLine(x3, 100, x3 - 5, 105);
    p.drawLine(x3, 100, x2, 100);
    p.drawLine(x2, 100, x2 + 5, 105);
    p.drawText(x2 + 5, 105 + p.fontMetrics().ascent(), "S Curve");
    vline(x(z.ns1 + z.ns2 + z.ns3), 40, 180);
    vline(x(z.ns1 + 2 * z.ns2 + z.ns3), 40, 180);
    vline(x(2 * z.ns1 + 2 * z.ns2 + z.ns3), 40, 180);
    p.setPen(Qt::black);
    const std::pair<int, std::string> labels[] = {
        {20, "S1:" + GetMsg("E_CAM_F", 53, "Waiting")},  {90, "S2:" + GetMsg("E_CAM_F", 54, "Acc.")},
        {160, "S3:" + GetMsg("E_CAM_F", 55, "Syns.")},   {248, "S4:" + GetMsg("E_CAM_F", 56, "Dec.")},
        {312, "S5:" + GetMsg("E_CAM_F", 53, "Waiting")}, {375, "S Curve"}};
    for (const auto& [at, text] : labels) p.drawText(at, 30, Q(text));
    cutIVView->update();
}

void TE_CAM_F::CategoryCollapsed(TCategoryList* list, int category, bool collapsed) {
    (void)category;
    // The first category holds the inputs every method needs: it stays open.
    if (collapsed && list->collapsed(0)) list->setCollapsed(0, false);
}

void TE_CAM_F::veCutPtrChanged(int row, int col) {
    if (col != 1) return;
    if (row == 8) edP584->setText(Q(VeCell(veCutPtr, 8)));
    if (row == 1) {
        const QString unit = Q(VeCell(veCutPtr, 1));
        for (QLabel* l : {stCutPtrD2, stCutPtrL, stCutPtrPL, stCutPtrBL}) l->setText(unit);
        edUnit->setText(unit);
    }
}

void TE_CAM_F::bbSetPuuinPtrClick() {
    TECAM_FastInput_F& d = FastInputDialog();
    if (!RunFastInput(d.tsPuEdit)) return;
    if (!veCutPtr->item(6, 1)) veCutPtr->setItem(6, 1, new QTableWidgetItem);
    veCutPtr->item(6, 1)->setText(d.stPu->text());
}

void TE_CAM_F::BitBtn3Click() {
    cbShowTableVals->setChecked(true);
    bShowVA = true;
    QElapsedTimer clock;
    clock.start();
    CamTextGrid vm;
    vm.Resize(3001, 100);
    auto add = [](QPlainTextEdit* m, const std::string& line) { m->appendPlainText(Q(line)); };
    double ld1 = 0;
    std::string why;
    if (!CamParseFloat(S(edLd1->text()), ld1, why)) {
        ShowMsg(why);
        return;
    }
    for (int j = sweepFirstL; j <= sweepLastL; ++j) {
        const std::string l = CamFloatText(j * ld1 * 0.1);
        edBigL->setText(Q(l));
        for (QPlainTextEdit* m : {Memo1, Memo2}) {
            add(m, "L=" + l);
            add(m, "----------");
        }
        for (int k = sweepFirstV; k <= sweepLastV; ++k) {
            edVcp->setText(QString::number(k));
            bbCutterOkClick();
            const double r = m_cutterRun.r, vr = m_cutterRun.vr;
            double best = -1, least = -1;
            for (int c = 0; c <= 100; ++c) {
                const double kk = c * 0.01;
                bool good = false;
                std::string err;
                if (!CutterSweepJudge(m_cutterIn, kk, TblInf.nDetailY_No, good, err)) {
                    vmModel->reset(std::move(vm));
                    ShowMsg(err);
                    return;
                }
                if (good) {
                    const std::string line =
                        "R=" + CamFloatText(r) + ", Vr=" + CamFloatText(vr) + ", K=" + CamFloatText(kk) + " OK";
                    add(Memo1, line);
                    add(Memo2, line);
                    least = least < 0 ? kk : std::min(least, kk);
                    best = std::max(best, kk);
                } else {
                    add(Memo1, "R=" + CamFloatText(r) + ", K=" + CamFloatText(kk) + " NOT OK");
                }
            }
            if (least < 0) least = 0;
            if (best < 0) best = 0;
            char line[160];
            std::snprintf(line, sizeof line, "----- R=%0.3f, Vr=%0.3f, RVr=%0.3f, K:%02.3f~%02.3f", r, vr, r * vr,
                          least, best);
            add(Memo2, line);
            add(Memo3, line);
            const int row = static_cast<int>(std::trunc(vr * r * 1000));
            if (row < 0 || row >= vm.rows) continue;
            for (int col = 1; col < vm.cols; ++col)
                if (vm.at(row, col).empty()) {
                    vm.at(row, col) = "K:" + CamFloatText(least) + "~" + CamFloatText(best);
                    break;
                }
            vm.at(row, 0) = CamFloatText(vr * r);
        }
    }
    vmModel->reset(std::move(vm));
    add(Memo3, "Total Time=" + std::to_string(clock.elapsed()));
    ShowMsg("OK");
}

void TE_CAM_F::BitBtn5Click() {
    for (QPlainTextEdit* m : {Memo1, Memo2, Memo3}) m->clear();
}

void TE_CAM_F::BitBtn6Click() {
    Log("Max=" + std::to_string(tbK->maximum()) + ", Min=" + std::to_string(tbK->minimum()) +
        ", Pos=" + std::to_string(tbK->value()));
}

}  // namespace kivo
