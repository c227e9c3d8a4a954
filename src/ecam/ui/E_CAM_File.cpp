// The cam editor's file commands: save and open of .ecd files.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTableWidget>

#include "ecam/CamFile.h"
#include "ecam/ui/E_CAM.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

std::string Cell(const QTableWidget* t, int r, int c) {
    const QTableWidgetItem* it = t->item(r, c);
    return it ? S(it->text()) : std::string();
}
void SetCell(QTableWidget* t, int r, int c, const std::string& text) {
    if (!t->item(r, c)) t->setItem(r, c, new QTableWidgetItem);
    t->item(r, c)->setText(Q(text));
}
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string Comma(std::string s) {
    if (IsDecimalComma())
        for (char& c : s)
            if (c == '.') c = ',';
    return s;
}

}  // namespace

bool TE_CAM_F::SaveEcdFile(const std::string& fileName) {
    CamEcdData d;
    d.nImgFrom = nImgFrom;
    d.p581 = S(edP581->text());
    d.p582 = S(edAreaNo->text());
    d.p583 = S(edP583->text());
    d.p584 = S(edP584->text());
    d.p585 = S(edP585->text());
    d.p586 = S(edP586->text());
    d.p587 = S(edP587->text());
    d.p589 = S(edP589->text());
    d.p590 = S(edP590->text());
    d.p591 = S(edP591->text());
    d.p592 = S(edP592V->text());
    d.p519 = S(edP519->text());
    d.p588 = CamComposeP588(Step3());
    for (int k = 0; k < 5; ++k) d.shares[static_cast<std::size_t>(k)] = S(edProfile1_S[k]->text());
    d.lead = S(edLead->text());
    d.sCurve = S(ed_nS->text());
    d.matchType = std::max(0, cbAutoMatchWay->currentIndex());
    d.cutterUnit = S(edUnitInCutter->text());
    d.gearA = S(edGearA->text());
    d.gearB = S(edGearB->text());
    d.knifeNo = S(edKnifeNo->text());
    d.d1 = S(edD1->text());
    d.d2 = S(edD2->text());
    d.encoderPls = S(edEncoderPs->text());
    d.pu = S(edPu->text());
    d.bigL = S(edBigL->text());
    d.vcp = S(edVcp->text());
    d.haveP584 = cbHaveP584->isChecked();
    for (int r = 0; r < 9; ++r) d.cutPtr[static_cast<std::size_t>(r)] = Cell(veCutPtr, r + 1, 1);
    for (int r = 0; r < 3; ++r) d.cutPtrAdv[static_cast<std::size_t>(r)] = Cell(veCutPtrAdv, r + 1, 1);
    d.infoUnit = S(edUnit->text());
    d.pulseS = S(edPulseS->text());
    d.pulseM = S(edPulseM->text());
    d.pulseMChecked = cbPulseM->isChecked();
    d.masterV = S(edMaster_V->text());
    d.autoDecideCMN = !cbAssignCMN->isChecked();
    std::string why;
    std::int32_t v = 0;
    d.nCMN = CamParseInt(S(edAssignCMN->text()), v, why) ? v : 0;
    d.sampDeg = CamParseInt(S(edSapRate->text()), v, why) ? v : 0;
    for (int r = 1; r < sgM->rowCount(); ++r) {
        std::array<std::string, 5> row;
        for (int c = 0; c < 5; ++c) row[static_cast<std::size_t>(c)] = Cell(sgM, r, c + 1);
        d.cubic.push_back(row);
    }
    for (int c = 1; c < sgCAMtable->columnCount(); ++c) d.table.push_back(Cell(sgCAMtable, 2, c));
    std::string err;
    if (!CamSaveEcd(fileName, d, err)) {
        gLastError = err;
        return false;
    }
    return true;
}

void TE_CAM_F::ApplyEcdInputs(const CamEcdData& d) {
    edP581->setText(Q(d.p581));
    edAreaNo->setText(Q(d.p582));
    edP583->setText(Q(d.p583));
    edP584->setText(Q(d.p584));
    edP585->setText(Q(d.p585));
    nImgFrom = d.nImgFrom;
    edP586->setText(Q(d.p586));
    edP587->setText(Q(d.p587));
    edP589->setText(Q(d.p589));
    edP590->setText(Q(d.p590));
    edP591->setText(Q(d.p591));
    edP592V->setText(Q(d.p592));
    ShowStep3(d.p588);
    for (int k = 0; k < 5; ++k) edProfile1_S[k]->setText(Q(d.shares[static_cast<std::size_t>(k)]));
    edLead->setText(Q(d.lead));
    ed_nS->setText(Q(d.sCurve));
    cbAutoMatchWay->setCurrentIndex(d.matchType >= 0 && d.matchType < cbAutoMatchWay->count() ? d.matchType : 0);
    edUnitInCutter->setText(Q(d.cutterUnit));
    edGearA->setText(Q(d.gearA));
    edGearB->setText(Q(d.gearB));
    edKnifeNo->setText(Q(d.knifeNo));
    edD1->setText(Q(d.d1));
    edD2->setText(Q(d.d2));
    edEncoderPs->setText(Q(d.encoderPls));
    edPu->setText(Q(d.pu));
    edBigL->setText(Q(d.bigL));
    edVcp->setText(Q(d.vcp));
    cbHaveP584->setChecked(d.haveP584);
    cbHaveP584Click();
    {
        // Loaded values are not typed ones: P5-84 keeps the file's value.
        const QSignalBlocker quiet(veCutPtr);
        for (int r = 0; r < 9; ++r) SetCell(veCutPtr, r + 1, 1, d.cutPtr[static_cast<std::size_t>(r)]);
    }
    for (int r = 0; r < 3; ++r) SetCell(veCutPtrAdv, r + 1, 1, d.cutPtrAdv[static_cast<std::size_t>(r)]);
    edUnit->setText(Q(d.infoUnit));
    edPulseS->setText(Q(d.pulseS));
    edPulseM->setText(Q(d.pulseM));
    cbPulseM->setChecked(d.pulseMChecked);
    cbPulseMClick();
    edMaster_V->setText(Q(d.masterV));
}

bool TE_CAM_F::OpenEcdFile(const std::string& fileName) {
    CamEcdData d;
    std::string err;
    // The whole file is read and checked first: a bad file changes nothing.
    if (!CamReadEcd(fileName, d, err)) {
        gLastError = err;
        return false;
    }
    if (d.binary) {
        for (int i = 0; i < 11; ++i) nCamPara[static_cast<std::size_t>(i)] = d.para[static_cast<std::size_t>(i)];
        Device.firmware = d.workVersion;
        edAreaNo->setText(QString::number(d.para[1]));
        InitCamTable();
        TblInf.pY = d.pY;
        if (d.hasInfo) {
            edUnit->setText(Q(d.infoUnit));
            edPulseS->setText(Q(d.pulseS));
            edPulseM->setText(Q(d.pulseM));
            edMaster_V->setText(Q(d.masterV));
        }
        if (d.hasProfile) {
            for (int k = 0; k < 5; ++k) {
                edProfile1_S[k]->setText(Q(d.shares[static_cast<std::size_t>(k)]));
                edPoints_S[k]->setText(Q(d.points[static_cast<std::size_t>(k)]));
            }
            edLead->setText(Q(d.lead));
            ed_nS->setText(Q(d.sCurve));
        }
        nImgFrom = 1;
        ShowCamParameters();
        bbDrawClick();
        ShowCreateStep(nCreateStep);
    } else {
        ApplyEcdInputs(d);
    }
    InitCamTable();
    auto putTable = [&] {
        if (d.binary) return;
        for (int i = 0; i < static_cast<int>(d.table.size()) && i + 1 < sgCAMtable->columnCount(); ++i)
            SetCell(sgCAMtable, 2, i + 1, d.table[static_cast<std::size_t>(i)]);
    };
    putTable();
    cbCreateTable->setCurrentIndex(nImgFrom - 1);
    switch (nImgFrom) {
    case 1: DrawCamBackground(-1); break;
    case 2: bbCreateProfileTBClick(); break;
    case 3:
    case 4:
        if (nImgFrom == 3 ? CreateRotaryCutterTable() : CreateRotaryCutterTable_II()) {
            if (cbHaveP584->isChecked()) cbHaveP584Click();
        }
        break;
    case 5:
        if (CreateDynamicSyncTable() && cbHaveP584->isChecked()) cbHaveP584Click();
        break;
    case 6: {
        sgM->setRowCount(static_cast<int>(d.cubic.size()) + 1);
        for (std::size_t r = 0; r < d.cubic.size(); ++r)
            for (int c = 0; c < 5; ++c)
                SetCell(sgM, static_cast<int>(r) + 1, c + 1, d.cubic[r][static_cast<std::size_t>(c)]);
        cbAssignCMN->setChecked(!d.autoDecideCMN);
        edAssignCMN->setText(QString::number(d.nCMN));
        edSapRate->setText(QString::number(d.sampDeg));
        // The reader checked that the points make a curve; a refusal here is still said.
        if (!CreatePoly3Table()) return false;
        break;
    }
    case 7: CreateCutterPrinterTable(); break;
    default: break;
    }
    // The stored slave positions replace what the generator computed, in the
    // file's number of areas (a table edited after its generator ran keeps its own).
    nImgFrom = d.binary ? 1 : d.nImgFrom;
    if (!d.binary && edAreaNo->text() != Q(d.p582)) {
        edAreaNo->setText(Q(d.p582));
        InitCamTable();
    }
    putTable();
    bbDrawClick();
    // The way's layout without its presets: they would cut the table just read.
    cbCreateTableChange(false);
    ShowCreateStep(2);
    edP519->setText(Q(Comma(d.binary ? "1.000" : d.p519)));
    return true;
}

void TE_CAM_F::tbSaveClick() {
    const std::string name = pickFileName ? pickFileName(true) : std::string();
    if (name.empty()) return;
    if (QFileInfo::exists(Q(name)) && !(askYesNo && askYesNo(GetMsg("ParaList_F", 5, "File Existed, Overwrite it ?"))))
        return;
    if (Lower(S(QFileInfo(Q(name)).suffix())) != "ecd") {
        ShowMsg(GetMsg("ScopeALL_F", 33, "Don't support this file format!"));
        return;
    }
    if (!SaveEcdFile(name))
        ShowMsg(gLastError.get());
    else
        ShowMsg(GetMsg("E_CAM_F", 29, "Save as E-CAM file OK !"));
}

void TE_CAM_F::tbOpenClick() {
    const std::string name = pickFileName ? pickFileName(false) : std::string();
    if (name.empty()) return;
    if (!QFileInfo::exists(Q(name))) {
        ShowMsg(GetMsg("ScopeALL_F", 32, "File not Exists !"));
        return;
    }
    if (Lower(S(QFileInfo(Q(name)).suffix())) != "ecd") {
        ShowMsg(GetMsg("ScopeALL_F", 33, "Don't support this file format!"));
        return;
    }
    if (!OpenEcdFile(name)) ShowMsg(gLastError.get());
}

}  // namespace kivo
