// The PR path sheet of the single-parameter dialog: the controls of a path's
// definition word (type, options, the four table indexes, the JUMP target,
// the WRITE destination and source) and the data word, prepared from the
// pair of parameters the edited one belongs to.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "params/ParaThread.h"
#include "params_ui/ParaSet.h"
#include "params_ui/ParaSetParts.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

using namespace paraset;

namespace {

// Path type codes in the order of cbPathType's items.
constexpr int kPathTypes[] = {0, 1, 2, 3, 7, 8, 10};

int PathTypeItem(int type) {
    for (int k = 0; k < 7; ++k)
        if (kPathTypes[k] == type) return k;
    return -1;
}

void SetText(QComboBox* c, const QString& t) {
    const QSignalBlocker b(c);
    const int at = c->findText(t);
    if (at >= 0)
        c->setCurrentIndex(at);
    else {
        c->setCurrentIndex(-1);
        c->setEditText(t);
    }
}

}  // namespace

void TParaSet_F::BuildP602() {
    QWidget* p = new QWidget(pcPages);
    p->setObjectName("tsP602");
    pcPages->addWidget(p);
    auto* l = new QGridLayout(p);
    cbPathType = Combo(p, "cbPathType");
    cbPathType->addItems({"[0]：N/A", "[1]：SPEED定速控制", "[2]：POSITION定位控制，完畢則停止",
                          "[3]：POSITION定位控制，完畢則自動執行下一路徑", "[7]：JUMP TO PATH，跳到指定路徑",
                          "[8]：WRITE 1 PARAMETER，寫入指定參數", "[0xA]: Index Position"});
    l->addWidget(cbPathType, 0, 0, 1, 4);

    gbP602_OPT = new QWidget(p);
    gbP602_OPT->setObjectName("gbP602_OPT");
    auto* opt = new QHBoxLayout(gbP602_OPT);
    rgOPT_INS = Radio(gbP602_OPT, "rgOPT_INS", "INS", {"[0]", "[1]"});
    rgOPT_AUTO = Radio(gbP602_OPT, "rgOPT_AUTO", "Auto", {"[0]", "[1]"});
    rgOPT_UNIT = Radio(gbP602_OPT, "rgOPT_UNIT", "UNIT", {"[0]", "[1]"});
    rgOPT_INC_CAP = Radio(gbP602_OPT, "rgOPT_INC_CAP", "INC/CAP", {"[0] ABS", "[1] REL", "[2] INC", "[3] CAP"});
    rgOPT_DIR = Radio(gbP602_OPT, "rgOPT_DIR", "DIR", {"[0]", "[1]", "[2]"});
    rgOPT2_SLOW = Radio(gbP602_OPT, "rgOPT2_SLOW", "SLOW", {"[0]", "[1]"});
    rgOPT2_AUTO = Radio(gbP602_OPT, "rgOPT2_AUTO", "AUTO", {"[0]", "[1]"});
    rgOPT2_ROM = Radio(gbP602_OPT, "rgOPT2_ROM", "ROM", {"[0]", "[1]"});
    for (TRadioGroup* g :
         {rgOPT_INS, rgOPT_AUTO, rgOPT_UNIT, rgOPT_INC_CAP, rgOPT_DIR, rgOPT2_SLOW, rgOPT2_AUTO, rgOPT2_ROM})
        opt->addWidget(g);
    l->addWidget(gbP602_OPT, 1, 0, 1, 4);

    stP602Acc = Lbl(p, "stP602Acc", "ACC");
    stP602Dec = Lbl(p, "stP602Dec", "DEC");
    stP602Spd = Lbl(p, "stP602Spd", "SPD");
    stP602Dly = Lbl(p, "stP602Dly", "DLY");
    cbPr_ACC = Combo(p, "cbPr_ACC");
    cbPr_DEC = Combo(p, "cbPr_DEC");
    cbPr_SPD = Combo(p, "cbPr_SPD");
    cbPr_DLY = Combo(p, "cbPr_DLY");
    QLabel* tl[4] = {stP602Acc, stP602Dec, stP602Spd, stP602Dly};
    QComboBox* tc[4] = {cbPr_ACC, cbPr_DEC, cbPr_SPD, cbPr_DLY};
    for (int k = 0; k < 4; ++k) {
        tc[k]->addItems(Numbered("#", 0, 15));
        l->addWidget(tl[k], 2, k);
        l->addWidget(tc[k], 3, k);
    }
    cbPr_Path = Combo(p, "cbPr_Path");
    for (int k = 0; k <= 64; ++k) cbPr_Path->addItem(QString::asprintf("#%02d", k));
    l->addWidget(cbPr_Path, 4, 0);

    cbDestType = Combo(p, "cbDestType");
    cbDestType->addItems({"0= Destination to be written : Parameter", "1= Destination to be written : Data Array"});
    stP = Lbl(p, "stP", "P");
    cbPR_GP = Combo(p, "cbPR_GP");
    cbPR_GP->setEditable(true);
    stP_ = Lbl(p, "stP_", "-");
    cbPR_IX = Combo(p, "cbPR_IX");
    cbPR_IX->setEditable(true);
    stPP_Desc = Lbl(p, "stPP_Desc");
    auto* dest = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cbDestType, stP, cbPR_GP, stP_, cbPR_IX, stPP_Desc})
        dest->addWidget(w);
    l->addLayout(dest, 5, 0, 1, 4);

    cbSourType = Combo(p, "cbSourType");
    cbSourType->addItems({"0= Source of data : Value", "1= Source of data  : Parameter",
                          "2= Source of data  : Data Array", "3= Source of data  : Monitor Variable"});
    stP_S = Lbl(p, "stP_S", "P");
    cbPR_GP_S = Combo(p, "cbPR_GP_S");
    cbPR_GP_S->setEditable(true);
    stP_S_ = Lbl(p, "stP_S_", "-");
    cbPR_IX_S = Combo(p, "cbPR_IX_S");
    cbPR_IX_S->setEditable(true);
    stSrcDesc = Lbl(p, "stSrcDesc");
    cbSourceMon = Combo(p, "cbSourceMon");
    cbSourceMon->setEditable(true);
    auto* src = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbSourType, stP_S, cbPR_GP_S, stP_S_, cbPR_IX_S, stSrcDesc, cbSourceMon})
        src->addWidget(w);
    l->addLayout(src, 6, 0, 1, 4);

    stP603 = Lbl(p, "stP603");
    edPr_Data = Edit(p, "edPr_Data");
    stRange = Lbl(p, "stRange");
    stInf = Lbl(p, "stInf");
    l->addWidget(stP603, 7, 0);
    l->addWidget(edPr_Data, 7, 1);
    l->addWidget(stRange, 7, 2, 1, 2);
    l->addWidget(stInf, 8, 0, 1, 4);

    connect(cbPathType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_busy) cbPathTypeChange();
    });
    connect(cbDestType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_busy) cbDestTypeChange();
    });
    connect(cbSourType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_busy) cbSourTypeChange();
    });
}

void TParaSet_F::PrepareP602(const CPara_Info& rec) {
    const int g = rec.nGroup, i = rec.nIndex;
    nPathGroup = g;
    resize(700, 450);
    // The pair: the definition word at the even index, the data word after it.
    const bool even = (i % 2) == 0;
    nPathIndex = even ? i : i - 1;
    const std::int64_t d = even ? rec.GetValue() : SetValueOf(g, i - 1);
    const std::int64_t w = even ? SetValueOf(g, i + 1) : SetValueOf(g, i);
    edPr_Data->setText(Q(SetTextOf(g, even ? i + 1 : i)));
    cbPr_Path->setCurrentIndex(w >= 0 && w < cbPr_Path->count() ? static_cast<int>(w) : -1);
    nPathData = w;
    // The value box holds the definition word, which the caller writes back.
    nValue = d;
    if (!even)
        if (const CPara_Info* def = SetRecOf(g, i - 1)) edVal->setText(Q(def->GetValueText()));

    const auto u = static_cast<std::uint32_t>(d);
    cbPathType->setCurrentIndex(PathTypeItem(static_cast<int>(u & 0xF)));
    rgOPT_INS->setItemIndex((u >> 4) & 1);
    rgOPT_AUTO->setItemIndex((u >> 5) & 1);
    rgOPT_UNIT->setItemIndex((u >> 6) & 1);
    rgOPT_INC_CAP->setItemIndex((u >> 6) & 3);
    cbPr_ACC->setCurrentIndex(Nib(d, 2));
    cbPr_DEC->setCurrentIndex(Nib(d, 3));
    cbPr_SPD->setCurrentIndex(Nib(d, 4));
    cbPr_DLY->setCurrentIndex(Nib(d, 5));

    const int groups = pParaSet->nTotGpNo;
    auto numbers = [](int n) {
        QStringList l;
        for (int k = 0; k < n; ++k) l << QString::number(k);
        return l;
    };
    // A group and index within the set: the group lowered to the last one,
    // the index to the last of that group.
    auto pick = [&](QComboBox* gl, QComboBox* il, int grp, int idx) {
        grp = std::clamp(grp, 0, std::max(0, groups - 1));
        const int count = pParaSet->GetGroupCount(grp);
        idx = std::clamp(idx, 0, std::max(0, count - 1));
        Fill(gl, numbers(groups));
        Fill(il, numbers(count));
        SetText(gl, QString::number(grp));
        SetText(il, QString::number(idx));
    };
    const int type = static_cast<int>(u & 0xF);
    if (type == 8) {
        rgOPT2_ROM->setItemIndex((u >> 6) & 1);
        cbDestType->setCurrentIndex((u >> 24) & 1);
        cbDestTypeChange();
        cbSourType->setCurrentIndex((u >> 26) & 3);
        cbSourTypeChange();
        if ((u >> 24) & 1)
            SetText(cbPR_GP, QString::number((u >> 8) & 0xFFF));
        else
            pick(cbPR_GP, cbPR_IX, static_cast<int>((u >> 16) & 0xF), static_cast<int>((u >> 8) & 0xFF));
        const auto wu = static_cast<std::uint32_t>(w);
        switch ((u >> 26) & 3) {
        case 1: pick(cbPR_GP_S, cbPR_IX_S, static_cast<int>((wu >> 8) & 0xF), static_cast<int>(wu & 0xFF)); break;
        case 2: edPr_Data->setText(QString::number(wu & 0xFFF)); break;
        case 3: {
            const QString code = QString("[%1]").arg(wu & 0xFF);
            int at = -1;
            for (int k = 0; k < cbSourceMon->count() && at < 0; ++k)
                if (cbSourceMon->itemText(k).contains(code)) at = k;
            const QSignalBlocker b(cbSourceMon);
            cbSourceMon->setCurrentIndex(at);
            if (at < 0) cbSourceMon->setEditText(code);
            break;
        }
        default: break;
        }
    }
    if (type == 10) {
        rgOPT_DIR->setItemIndex(std::min<int>((u >> 6) & 3, rgOPT_DIR->count() - 1));
        rgOPT2_SLOW->setItemIndex((u >> 24) & 1);
        rgOPT2_AUTO->setItemIndex((u >> 26) & 1);
    }
    const auto dg = SheetInt(S(cbPR_GP->currentText())), di = SheetInt(S(cbPR_IX->currentText()));
    if (dg && di)
        if (const CPara_Info* dest = SetRecOf(static_cast<int>(*dg), static_cast<int>(*di))) {
            stRange->setText(Q(dest->GetMinText() + "~" + dest->GetMaxText()));
            int pos = -1;
            CParaThread::Find_Para_Index(nullptr, pParaSet, dest->nGroup, dest->nIndex, pos);
            stPP_Desc->setText(Q(pParaSet->GetDescription(dest->nGroup, pos)));
        }
    Show("tsP602");
    cbPathTypeChange();
}

void TParaSet_F::cbPathTypeChange() {
    const auto code = BracketCode(S(cbPathType->currentText()));
    if (!code) {
        for (QWidget* w : std::initializer_list<QWidget*>{cbPR_GP, cbPR_IX, edPr_Data, cbPr_Path}) w->hide();
        return;
    }
    const int t = *code;
    auto in = [t](std::initializer_list<int> types) { return std::find(types.begin(), types.end(), t) != types.end(); };
    for (QWidget* w : std::initializer_list<QWidget*>{gbP602_OPT, stP602Dly, cbPr_DLY}) w->setVisible(t != 0);
    rgOPT_AUTO->setVisible(t != 7);
    rgOPT_UNIT->setVisible(t == 1);
    rgOPT_INC_CAP->setVisible(in({2, 3}));
    stP602Acc->setVisible(in({1, 2, 3, 8, 10}));
    for (QWidget* w : std::initializer_list<QWidget*>{cbPr_ACC, stP602Dec, cbPr_DEC}) w->setVisible(in({1, 2, 3, 10}));
    for (QWidget* w : std::initializer_list<QWidget*>{stP602Spd, cbPr_SPD}) w->setVisible(in({2, 3, 10}));
    for (QWidget* w :
         std::initializer_list<QWidget*>{stP, cbPR_GP, stP_, cbPR_IX, stPP_Desc, cbDestType, cbSourType, rgOPT2_ROM})
        w->setVisible(t == 8);
    cbPr_Path->setVisible(t == 7);
    for (QWidget* w : std::initializer_list<QWidget*>{rgOPT_DIR, rgOPT2_SLOW, rgOPT2_AUTO}) w->setVisible(t == 10);
    rgOPT_AUTO->setTitle(Q(in({2, 3}) ? GetCaption("ParaSet_F", "rgOPT_AUTO_2", "OVLP")
                                      : GetCaption("ParaSet_F", "rgOPT_AUTO_1", "Auto")));
    stP602Acc->setText(Q(t == 8 ? GetCaption("ParaSet_F", "stP602Acc_2", "Parameter")
                                : GetCaption("ParaSet_F", "stP602Acc_1", "ACC")));
    const std::string pdat = "P" + std::to_string(nPathGroup) + "-" + std::to_string(nPathIndex + 1);
    if (t == 0) {
        stP603->setText(Q(pdat + " Data:"));
    } else {
        const char* key = in({2, 3}) ? "stP603_2" : t == 7 ? "stP603_7" : t == 8 ? "stP603_8" : "stP603_1";
        stP603->setText(Q(pdat + " : " + GetCaption("ParaSet_F", key, "")));
    }
    if (t == 8) {
        cbSourTypeChange();
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{stP_S, cbPR_GP_S, stP_S_, cbPR_IX_S, stSrcDesc, cbSourceMon})
            w->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{edPr_Data, stRange, stP603}) w->setVisible(t != 7);
    }
}

void TParaSet_F::cbDestTypeChange() {
    const bool param = cbDestType->currentIndex() != 1;
    for (QWidget* w : std::initializer_list<QWidget*>{stP, stP_, cbPR_IX}) w->setVisible(param);
    cbPR_GP->setFixedWidth(param ? 40 : 100);
}

void TParaSet_F::cbSourTypeChange() {
    const int s = cbSourType->currentIndex();
    for (QWidget* w : std::initializer_list<QWidget*>{stP_S, cbPR_GP_S, stP_S_, cbPR_IX_S, stSrcDesc})
        w->setVisible(s == 1);
    for (QWidget* w : std::initializer_list<QWidget*>{edPr_Data, stRange}) w->setVisible(s == 0 || s == 2);
    cbSourceMon->setVisible(s == 3);
    stP603->setVisible(s != 1);
}

std::string TParaSet_F::PathDataText() const {
    const auto def = ParseSetValueText(S(edVal->text()), 0);
    const int type = def ? static_cast<int>(*def & 0xF) : -1;
    if (type == 7) return std::to_string(cbPr_Path->currentIndex());
    if (type == 8) return std::to_string(nPathData);
    const std::string t = S(edPr_Data->text());
    const auto n = SheetInt(t);
    return n ? std::to_string(*n) : t;
}

}  // namespace kivo
