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

#include "motion/PrWords.h"
#include "params/Datatype.h"
#include "params/ParaThread.h"
#include "params_ui/ParaListRules.h"
#include "params_ui/ParaSet.h"
#include "params_ui/ParaSetParts.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "platform/help/Help.h"
#include "platform/text/TextUtil.h"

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

constexpr const char* kSection = "ParaSet_F";

// The integer of a box's trimmed text (decimal, "$" or "0x" hex), or throws
// the conversion message.
std::int32_t IntOf(const QString& text) {
    std::int32_t v = 0;
    const std::string t = Trim(S(text));
    if (!PrStrToInt(t, v)) throw KivoError(PrNotInteger(t));
    return v;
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
    cbPathType->addItems({"[0]: N/A", "[1]: SPEED, constant speed", "[2]: POSITION, then stop",
                          "[3]: POSITION, then the next path", "[7]: JUMP TO PATH, to the given path",
                          "[8]: WRITE 1 PARAMETER, the given parameter", "[0xA]: Index Position"});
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
    auto* ix = new TDropCombo(p);
    ix->setObjectName("cbPR_IX");
    ix->OnDropDown = [this] { cbPR_IXDropDown(); };
    cbPR_IX = ix;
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

    // The group and index lists are narrow; long item texts and descriptions
    // do not widen the sheet.
    for (auto [c, w] :
         {std::pair{cbPR_GP, 40}, std::pair{cbPR_IX, 56}, std::pair{cbPR_GP_S, 40}, std::pair{cbPR_IX_S, 56}})
        c->setFixedWidth(w);
    for (auto [c, chars] : {std::pair{cbPathType, 40}, std::pair{cbDestType, 16}, std::pair{cbSourType, 16},
                            std::pair{cbSourceMon, 12}}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(chars);
    }
    for (QLabel* l : {stPP_Desc, stSrcDesc, stInf}) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QLabel* l : {stP, stP_, stP_S, stP_S_}) l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Every handler runs for the user's changes only; the host calls them
    // itself while it prepares the sheet.
    auto on = [this](auto fn) {
        return [this, fn] {
            if (!m_busy) (this->*fn)();
        };
    };
    for (TRadioGroup* g :
         {rgOPT_INS, rgOPT_AUTO, rgOPT_UNIT, rgOPT_INC_CAP, rgOPT_DIR, rgOPT2_SLOW, rgOPT2_AUTO, rgOPT2_ROM})
        connect(g, &TRadioGroup::itemIndexChanged, this, on(&TParaSet_F::rgOPT_INSClick));
    for (QComboBox* c : {cbPr_ACC, cbPr_DEC, cbPr_SPD, cbPr_DLY})
        connect(c, &QComboBox::currentIndexChanged, this, on(&TParaSet_F::rgOPT_INSClick));
    connect(cbPathType, &QComboBox::currentIndexChanged, this, on(&TParaSet_F::cbPathTypeChange));
    connect(cbDestType, &QComboBox::currentIndexChanged, this, [this] {
        if (m_busy) return;
        cbDestTypeChange();
        rgOPT_INSClick();
    });
    connect(cbSourType, &QComboBox::currentIndexChanged, this, [this] {
        if (m_busy) return;
        cbSourTypeChange();
        rgOPT_INSClick();
    });
    for (QComboBox* c : {cbPR_GP, cbPR_GP_S})
        connect(c, &QComboBox::currentTextChanged, this, [this, c] {
            if (!m_busy) cbPR_GPChange(c);
        });
    for (QComboBox* c : {cbPR_IX, cbPR_IX_S})
        connect(c, &QComboBox::currentTextChanged, this, [this, c] {
            if (!m_busy) cbPR_IXChange(c);
        });
    connect(edPr_Data, &QLineEdit::textChanged, this, on(&TParaSet_F::edPr_DataChange));
    connect(cbSourceMon, &QComboBox::currentTextChanged, this, on(&TParaSet_F::cbSourceMonChange));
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
    // Every option click stores the word into the list's set at once; Cancel
    // puts back what the set held now.
    m_setPdef = SetValueOf(g, nPathIndex);
    m_restorePdef = nMode == 1 && SetRecOf(g, nPathIndex) != nullptr;
    edPr_Data->setText(Q(SetTextOf(g, even ? i + 1 : i)));
    cbPr_Path->setCurrentIndex(w >= 0 && w < cbPr_Path->count() ? static_cast<int>(w) : -1);
    nPathData = w;
    stInf->hide();
    // The value box holds the definition word, which the caller writes back.
    nValue = d;
    if (!even)
        if (const CPara_Info* def = SetRecOf(g, i - 1)) edVal->setText(Q(def->GetValueText()));

    const auto u = static_cast<std::uint32_t>(d);
    const int type = static_cast<int>(u & 0xF);
    m_keptX01 = (type == PR_POS_STOP || type == PR_POS_NEXT) ? (u >> 24) & 1 : 0;
    cbPathType->setCurrentIndex(PathTypeItem(type));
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
    if (type == 8) {
        rgOPT2_ROM->setItemIndex((u >> 6) & 1);
        cbDestType->setCurrentIndex((u >> 24) & 1);
        cbDestTypeChange();
        cbSourType->setCurrentIndex((u >> 26) & 3);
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
        if (const CPara_Info* dest = SetRecOf(static_cast<int>(*dg), static_cast<int>(*di)))
            stRange->setText(Q(dest->GetMinText() + "~" + dest->GetMaxText()));
    Show("tsP602");
    cbPathTypeChange();
}

std::string TParaSet_F::ParaDescription(int g, int i) const {
    int pos = -1;
    if (!pParaSet || !CParaThread::Find_Para_Index(nullptr, pParaSet, g, i, pos)) return {};
    return pParaSet->GetDescription(g, pos);
}

void TParaSet_F::FillGroups(QComboBox* list) {
    QStringList l;
    for (int k = 0; k < (pParaSet ? pParaSet->nTotGpNo : 0); ++k) l << QString::number(k);
    const QString keep = list->currentText();
    Fill(list, l);
    SetText(list, keep);
}

void TParaSet_F::ShowPrError() {
    // Not while the host prepares the sheet: the stored words are shown as
    // they are, and the first change of the user says what is wrong.
    if (!m_busy) ShowMsg(gLastError.get());
}

namespace {

// The type of the type list's text: -1 when it shows none.
int SheetType(const QComboBox* c) { return PrTypeOfText(S(c->currentText())); }

}  // namespace

void TParaSet_F::rgOPT_INSClick() {
    try {
        const int t = SheetType(cbPathType);
        if (t < 0) {
            for (QWidget* w : std::initializer_list<QWidget*>{cbPR_GP, cbPR_IX, edPr_Data, cbPr_Path}) w->hide();
            return;
        }
        // A list without choice keeps its field of the definition word.
        const PR_DEF kept = DecodePrDef(static_cast<std::uint32_t>(nValue));
        std::uint32_t pdef = 0;
        if (t == PR_WRITE) {
            const bool array = cbDestType->currentIndex() == 1;
            const std::string indexError = GetMsg(kSection, 24, "Parameter Index input Error!");
            std::int32_t grp = 0, idx = 0;
            if (!PrStrToInt(S(cbPR_GP->currentText()), grp)) throw KivoError(indexError);
            if (!array && !PrStrToInt(S(cbPR_IX->currentText()), idx)) throw KivoError(indexError);
            std::uint32_t dest = 0;
            if (array) {
                dest = static_cast<std::uint32_t>(grp) & 0xFFF;
            } else {
                if (grp < 0 || grp >= pParaSet->nTotGpNo) {
                    if (!m_busy)
                        ShowMsg(GetMsg(kPrSection, 22,
                                       "The group number of the written parameter  exceeds the max group size!"));
                } else if (idx < 0 || idx >= pParaSet->GetGroupCount(grp)) {
                    if (!m_busy)
                        ShowMsg(GetMsg(kPrSection, 23,
                                       "The parameter index of the written paramete exceeds the max value!"));
                }
                // Each part within its field: a destination too large for it
                // is refused by OK (PathDestError) and never reaches the
                // delay bits of the word.
                dest = (static_cast<std::uint32_t>(grp) & 0xF) << 8 | (static_cast<std::uint32_t>(idx) & 0xFF);
            }
            pdef = PR_WRITE | static_cast<std::uint32_t>(ChosenItem(rgOPT_INS, kept.ins)) << 4 |
                   static_cast<std::uint32_t>(ChosenItem(rgOPT_AUTO, kept.autoOvlp)) << 5 |
                   static_cast<std::uint32_t>(ChosenItem(rgOPT2_ROM, kept.unitRom) & 1) << 6 | dest << 8 |
                   static_cast<std::uint32_t>(ChosenItem(cbPr_DLY, kept.dly)) << 20 |
                   static_cast<std::uint32_t>(ChosenItem(cbDestType, kept.bit24) & 1) << 24 |
                   static_cast<std::uint32_t>(ChosenItem(cbSourType, kept.srcKind) & 3) << 26;
        } else if (t != PR_NA) {
            PR_PAGE pg;
            pg.typeItem = cbPathType->currentIndex();
            pg.typeText = S(cbPathType->currentText());
            pg.ins = ChosenItem(rgOPT_INS, kept.ins);
            pg.autoOvlp = ChosenItem(rgOPT_AUTO, kept.autoOvlp);
            pg.unitRom = ChosenItem(rgOPT_UNIT, kept.unitRom);
            pg.incCap = ChosenItem(rgOPT_INC_CAP, kept.incCap);
            pg.dir = ChosenItem(rgOPT_DIR, kept.incCap);
            pg.slow = ChosenItem(rgOPT2_SLOW, kept.bit24);
            pg.auto2 = ChosenItem(rgOPT2_AUTO, kept.auto2);
            pg.acc = ChosenItem(cbPr_ACC, kept.acc);
            pg.dec = ChosenItem(cbPr_DEC, kept.dec);
            pg.spd = ChosenItem(cbPr_SPD, kept.spd);
            pg.dly = ChosenItem(cbPr_DLY, kept.dly);
            pg.jumpTarget = 0;  // the target and the data word are the caller's (PathDataText)
            pg.data = "0";
            pdef = ComposePrPath(pg, *pParaSet, 0, "").pdef;
            // " x 0.1" has no control here: a POSITION word keeps it as read.
            if (t == PR_POS_STOP || t == PR_POS_NEXT) pdef = (pdef & ~(1u << 24)) | m_keptX01 << 24;
        }
        if (nMode == 1) {
            int pos = -1;
            if (CParaThread::Find_Para_Index(nullptr, pParaSet, nPathGroup, nPathIndex, pos))
                pParaSet->GetPara(nPathGroup, pos)->SetValue(static_cast<std::int32_t>(pdef));
        }
        Compose(pdef);
    } catch (const std::exception& e) {
        gLastCommError = e.what();
    }
}

void TParaSet_F::cbPathTypeChange() {
    try {
        const int t = SheetType(cbPathType);
        if (t < 0) {
            for (QWidget* w : std::initializer_list<QWidget*>{cbPR_GP, cbPR_IX, edPr_Data, cbPr_Path}) w->hide();
            return;
        }
        auto in = [t](std::initializer_list<int> types) {
            return std::find(types.begin(), types.end(), t) != types.end();
        };
        for (QWidget* w : std::initializer_list<QWidget*>{gbP602_OPT, stP602Dly, cbPr_DLY}) w->setVisible(t != 0);
        rgOPT_AUTO->setVisible(t != 7);
        rgOPT_UNIT->setVisible(t == 1);
        rgOPT_INC_CAP->setVisible(in({2, 3}));
        stP602Acc->setVisible(in({1, 2, 3, 8, 10}));
        for (QWidget* w : std::initializer_list<QWidget*>{cbPr_ACC, stP602Dec, cbPr_DEC})
            w->setVisible(in({1, 2, 3, 10}));
        for (QWidget* w : std::initializer_list<QWidget*>{stP602Spd, cbPr_SPD}) w->setVisible(in({2, 3, 10}));
        for (QWidget* w : std::initializer_list<QWidget*>{stP, cbPR_GP, stP_, cbPR_IX, stPP_Desc, cbDestType,
                                                          cbSourType, rgOPT2_ROM})
            w->setVisible(t == 8);
        cbPr_Path->setVisible(t == 7);
        for (QWidget* w : std::initializer_list<QWidget*>{rgOPT_DIR, rgOPT2_SLOW, rgOPT2_AUTO}) w->setVisible(t == 10);
        rgOPT_AUTO->setTitle(Q(in({2, 3}) ? GetCaption(kSection, "rgOPT_AUTO_2", "OVLP")
                                          : GetCaption(kSection, "rgOPT_AUTO_1", "Auto")));
        stP602Acc->setText(
            Q(t == 8 ? GetCaption(kSection, "stP602Acc_2", "Parameter") : GetCaption(kSection, "stP602Acc_1", "ACC")));
        const std::string pdat = "P" + std::to_string(nPathGroup) + "-" + std::to_string(nPathIndex + 1);
        if (t == 0) {
            stP603->setText(Q(pdat + " Data:"));
        } else {
            const char* key = in({2, 3}) ? "stP603_2" : t == 7 ? "stP603_7" : t == 8 ? "stP603_8" : "stP603_1";
            stP603->setText(Q(pdat + " : " + GetCaption(kSection, key, "")));
        }
        if (t == 8) {
            // The destination of the set's word; a data-array destination
            // keeps its address in the box and has no index list.
            const auto def = static_cast<std::uint32_t>(SetValueOf(nPathGroup, nPathIndex));
            if (cbDestType->currentIndex() == 1)
                for (QWidget* w : std::initializer_list<QWidget*>{stP, stP_, cbPR_IX}) w->hide();
            else {
                const int groups = pParaSet->nTotGpNo;
                int g = static_cast<int>((def >> 16) & 0xF);
                if (g >= groups) g = 0;
                FillGroups(cbPR_GP);
                SetText(cbPR_GP, QString::number(g));
                QStringList ix;
                const int count = pParaSet->GetGroupCount(g);
                for (int k = 0; k < count; ++k) ix << QString::number(k);
                Fill(cbPR_IX, ix);
                const int i = static_cast<int>((def >> 8) & 0xFF);
                SetText(cbPR_IX, QString::number(i < count ? i : 0));
            }
            cbSourTypeChange();
            std::int32_t g = 0, i = 0;
            if (PrStrToInt(S(cbPR_GP->currentText()), g) && PrStrToInt(S(cbPR_IX->currentText()), i) &&
                cbDestType->currentIndex() != 1)
                stPP_Desc->setText(Q(ParaDescription(g, i)));
        } else {
            // The source kinds are the WRITE path's: every other type has its
            // data box (the JUMP target list in its place).
            for (QWidget* w :
                 std::initializer_list<QWidget*>{stP_S, cbPR_GP_S, stP_S_, cbPR_IX_S, stSrcDesc, cbSourceMon})
                w->hide();
            for (QWidget* w : std::initializer_list<QWidget*>{edPr_Data, stRange}) w->setVisible(t != 7);
            stP603->show();
            stInf->hide();
        }
        rgOPT_INSClick();
    } catch (const std::exception& e) {
        gLastCommError = e.what();
    }
}

void TParaSet_F::cbDestTypeChange() {
    const bool param = cbDestType->currentIndex() != 1;
    const bool write = SheetType(cbPathType) == PR_WRITE;
    for (QWidget* w : std::initializer_list<QWidget*>{stP, stP_, cbPR_IX}) w->setVisible(param && write);
    if (param) {
        // A 40-pixel drop-down list of the groups again.
        cbPR_GP->setStyleSheet(QString());
        cbPR_GP->setFixedWidth(40);
        FillGroups(cbPR_GP);
        if (!m_busy) cbPR_GPChange(cbPR_GP);
    } else {
        // The array address: a 100-pixel entry box without a list.
        const QString keep = cbPR_GP->currentText();
        Fill(cbPR_GP, {});
        {
            const QSignalBlocker b(cbPR_GP);
            cbPR_GP->setEditText(keep);
        }
        cbPR_GP->setStyleSheet("QComboBox::drop-down { width: 0px; border: none; }");
        cbPR_GP->setFixedWidth(100);
        stPP_Desc->setText(Q(GetCaption(kPrSection, "stParDesc_Dest_1", "")));
    }
    if (!CheckPrData()) ShowPrError();
}

void TParaSet_F::cbSourTypeChange() {
    const int s = cbSourType->currentIndex();
    for (QWidget* w : std::initializer_list<QWidget*>{stP_S, cbPR_GP_S, stP_S_, cbPR_IX_S, stSrcDesc})
        w->setVisible(s == 1);
    for (QWidget* w : std::initializer_list<QWidget*>{edPr_Data, stRange}) w->setVisible(s == 0 || s == 2);
    cbSourceMon->setVisible(s == 3);
    stP603->setVisible(s != 1);
    stRange->setText(Q(GetCaption(kPrSection, "stRange_" + std::to_string(s), "")));
    if (s == 0) {
        // The value's range is the destination's.
        std::int32_t g = 0, i = 0;
        if (cbDestType->currentIndex() != 1 && PrStrToInt(S(cbPR_GP->currentText()), g) &&
            PrStrToInt(S(cbPR_IX->currentText()), i))
            if (const CPara_Info* dest = SetRecOf(g, i))
                stRange->setText(Q(dest->GetMinText() + "~" + dest->GetMaxText()));
    }
    if (s == 1) {
        if (cbPR_GP_S->count() == 0) FillGroups(cbPR_GP_S);
        cbPR_GPChange(cbPR_GP_S);
    }
    if (!CheckPrData()) ShowPrError();
}

void TParaSet_F::cbPR_GPChange(QObject* sender) {
    try {
        const bool dest = sender == cbPR_GP;
        if (dest && cbDestType->currentIndex() == 1) {
            rgOPT_INSClick();
            return;
        }
        QComboBox* group = dest ? cbPR_GP : cbPR_GP_S;
        QComboBox* list = dest ? cbPR_IX : cbPR_IX_S;
        const int keep = list->currentIndex();
        int g = IntOf(group->currentText());
        g = std::clamp(g, 0, std::max(0, pParaSet->nTotGpNo - 1));
        const int count = pParaSet->GetGroupCount(g);
        QStringList items;
        for (int k = 0; k < count; ++k) items << QString::number(k);
        Fill(list, items);
        {
            const QSignalBlocker b(list);
            list->setCurrentIndex(keep >= 0 && keep < count ? keep : (count > 0 ? 0 : -1));
        }
        // An empty group has no parameter to describe.
        const int i = list->currentIndex();
        if (i < 0) {
            (dest ? stPP_Desc : stSrcDesc)->clear();
            if (dest)
                stInf->hide();
            else if (!CheckPrData())
                ShowPrError();
        } else if (dest) {
            stPP_Desc->setText(Q(ParaDescription(g, i)));
            const CPara_Info* rec = SetRecOf(g, i);
            if (rec && cbSourType->currentIndex() == 0)
                stRange->setText(Q(rec->GetMinText() + "~" + rec->GetMaxText()));
            if (rec && rec->IsReadOnly()) {
                stInf->setText(Q(GetMsg(kPrSection, 19, "The parameter you set to write is a Read Only parameter!")));
                stInf->show();
            } else {
                stInf->hide();
            }
        } else {
            stSrcDesc->setText(Q(ParaDescription(g, i)));
            if (!CheckPrData()) ShowPrError();
        }
        rgOPT_INSClick();
    } catch (const std::exception& e) {
        gLastCommError = e.what();
    }
}

void TParaSet_F::cbPR_IXChange(QObject* sender) {
    try {
        if (sender == cbPR_IX) {
            const int g = IntOf(cbPR_GP->currentText()), i = IntOf(cbPR_IX->currentText());
            const CPara_Info* rec = SetRecOf(g, i);
            if (rec && cbSourType->currentIndex() == 0)
                stRange->setText(Q(rec->GetMinText() + "~" + rec->GetMaxText()));
            stPP_Desc->setText(Q(ParaDescription(g, i)));
        } else {
            stSrcDesc->setText(Q(ParaDescription(IntOf(cbPR_GP_S->currentText()), IntOf(cbPR_IX_S->currentText()))));
            if (!CheckPrData()) ShowPrError();
        }
        rgOPT_INSClick();
    } catch (const std::exception& e) {
        gLastCommError = e.what();
    }
}

void TParaSet_F::cbPR_IXDropDown() {
    std::int32_t g = 0;
    if (!pParaSet || !PrStrToInt(S(cbPR_GP->currentText()), g) || g < 0 || g >= pParaSet->nTotGpNo) return;
    const int keep = cbPR_IX->currentIndex();
    QStringList items;
    for (int k = 0; k < pParaSet->GetGroupCount(g); ++k) items << QString::number(k);
    Fill(cbPR_IX, items);
    const QSignalBlocker b(cbPR_IX);
    cbPR_IX->setCurrentIndex(keep < cbPR_IX->count() ? keep : -1);
}

void TParaSet_F::edPr_DataChange() {
    if (!CheckPrData()) ShowPrError();
}

void TParaSet_F::cbSourceMonChange() {
    if (!CheckPrData()) ShowPrError();
}

bool TParaSet_F::CheckPrData() {
    try {
        if (SheetType(cbPathType) != PR_WRITE) return true;
        std::int64_t data = nPathData;
        switch (cbSourType->currentIndex()) {
        case 1:
            data = static_cast<std::int64_t>(IntOf(cbPR_GP_S->currentText())) * 256 + IntOf(cbPR_IX_S->currentText());
            break;
        case 2: data = IntOf(edPr_Data->text()) & 0xFFF; break;
        case 3: {
            const std::string t = Trim(S(cbSourceMon->currentText()));
            if (t.empty()) {
                data = 0;
            } else {
                std::string code = t;
                const std::size_t a = t.find('[');
                if (a != std::string::npos && a < 4) {
                    const std::size_t b = t.find(']');
                    code = Trim(t.substr(a + 1, b == std::string::npos || b < a ? std::string::npos : b - a - 1));
                }
                std::int32_t v = 0;
                if (PrStrToInt(code, v))
                    data = v;
                else
                    gLastCommError = "users not input ok!";
            }
            data &= 0xFF;
            break;
        }
        default: {
            const std::string inputError = "\" " + S(stP603->text()) + " \" " + GetMsg(kSection, 21, "input error!");
            const std::string text = Trim(S(edPr_Data->text()));
            std::int32_t g = 0, i = 0;
            if (!PrStrToInt(S(cbPR_GP->currentText()), g))
                throw KivoError(GetMsg(kSection, 24, "Parameter Index input Error!"));
            if (cbDestType->currentIndex() == 1) {
                std::int32_t v = 0;
                if (!PrStrToInt(text, v) && !PrStrToInt("0x" + text, v)) throw KivoError(inputError);
                data = v;
                break;
            }
            if (!PrStrToInt(S(cbPR_IX->currentText()), i))
                throw KivoError(GetMsg(kSection, 24, "Parameter Index input Error!"));
            if (g < 0 || g >= pParaSet->nTotGpNo)
                throw KivoError(
                    GetMsg(kSection, 22, "The group number of the written parameter  exceeds the max group size!"));
            if (i < 0 || i >= pParaSet->GetGroupCount(g))
                throw KivoError(
                    GetMsg(kSection, 23, "The parameter index of the written paramete exceeds the max value!"));
            const CPara_Info* dest = SetRecOf(g, i);
            bool six = false;
            const int d = dest ? PrValueDecimals(*dest, g, i, &six) : 0;
            try {
                data = PrWriteValue(text, d, six, inputError);
            } catch (const PrInputError& e) {
                throw KivoError(e.what());
            }
            if (dest && dest->IsReadOnly()) {
                stInf->setText(Q(GetMsg(kPrSection, 19, "The parameter you set to write is a Read Only parameter!")));
                stInf->show();
            } else {
                stInf->hide();
            }
            break;
        }
        }
        nPathData = data;
        stVal->setText(QString::number(data));
        return true;
    } catch (const std::exception& e) {
        gLastError = e.what();
        return false;
    }
}

std::string TParaSet_F::PathDestError() const {
    if (m_sheet != "tsP602" || SheetType(cbPathType) != PR_WRITE) return {};
    std::int32_t g = 0, i = 0;
    const std::string indexError = GetMsg(kSection, 24, "Parameter Index input Error!");
    if (!PrStrToInt(S(cbPR_GP->currentText()), g)) return indexError;
    if (cbDestType->currentIndex() == 1) return g < 0 || g >= kPrArraySize ? indexError : std::string();
    if (g < 0 || g > 15)
        return GetMsg(kSection, 22, "The group number of the written parameter  exceeds the max group size!");
    if (!PrStrToInt(S(cbPR_IX->currentText()), i)) return indexError;
    if (i < 0 || i > 255)
        return GetMsg(kSection, 23, "The parameter index of the written paramete exceeds the max value!");
    return {};
}

bool TParaSet_F::PathAccepted() {
    if (m_sheet != "tsP602") return true;
    const std::string refused = PathDestError();
    if (!refused.empty()) {
        ShowMsg(refused);
        return false;
    }
    // The data word goes with the definition word: a value text that is no
    // value is said, not silently replaced by the word read.
    if (!CheckPrData()) {
        ShowMsg(gLastError.get());
        return false;
    }
    return true;
}

void TParaSet_F::done(int result) {
    if (result != 1 && m_restorePdef) {
        int pos = -1;
        if (pParaSet && CParaThread::Find_Para_Index(nullptr, pParaSet, nPathGroup, nPathIndex, pos))
            pParaSet->GetPara(nPathGroup, pos)->SetValue(static_cast<std::int32_t>(m_setPdef));
    }
    m_restorePdef = false;
    QDialog::done(result);
}

std::string TParaSet_F::PathDataText() const {
    const int type = SheetType(cbPathType);
    // A JUMP target without choice keeps the data word.
    if (type == 7) return std::to_string(cbPr_Path->currentIndex() >= 0 ? cbPr_Path->currentIndex() : nPathData);
    if (type == 8) return std::to_string(nPathData);
    const std::string t = S(edPr_Data->text());
    const auto n = SheetInt(t);
    return n ? std::to_string(*n) : t;
}

std::string TParaSet_F::FormatValueText(CPara_Info rec) const {
    // The value survives only when the record stores it as it is (a 16-bit
    // parameter cannot hold 70000, an unsigned one no negative number).
    if (nValue >= INT32_MIN && nValue <= UINT32_MAX) {
        rec.SetValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(nValue & 0xFFFFFFFF)));
        const std::int64_t back = rec.GetValue();
        if (back == nValue || (nValue > INT32_MAX && back == static_cast<std::int32_t>(nValue)))
            return rec.GetValueText();
    }
    return std::to_string(nValue);
}

std::function<bool(const std::string&, const std::string&, std::string*)> TParaSet_F::openHelp;

void TParaSet_F::bbPHClick() {
    try {
        if (!pParaSet) return;
        CPara_Info rec = ParaCopy;
        rec.nGroup = rec.nDispGroup = nGroup;
        rec.nIndex = nIndex;
        const std::string topic = "/HTML/" + GetSeriesCode(pParaSet->Device) + "_" + ParaHelpTopic(*pParaSet, rec);
        std::string err;
        auto open = openHelp ? openHelp : ShowHelp;
        if (!open(HelpFileName(gLanguage.load()), topic, &err)) gLastError = err;
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

void TParaSet_F::BitBtn3Click() {
    Reload_Caption_File();
    LoadCaptions(this);
}

}  // namespace kivo
