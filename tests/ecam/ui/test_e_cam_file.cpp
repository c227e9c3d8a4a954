// The cam editor's .ecd files: the INI round trip of every key, the older
// binary form, damaged files that change nothing, and the main window's route.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <fstream>
#include <memory>

#include "ecam/CamFile.h"
#include "ecam/ui/E_CAM.h"
#include "platform/ini/MemIniFile.h"
#include "shell/Routines.h"
#include "shell/TextsFixture.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"

namespace kivo {
namespace {

class EcdTest : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        w = std::make_unique<TE_CAM_F>();
    }
    void TearDown() override {
        w.reset();
        SetShowMsgHandler(nullptr);
        TextsTest::TearDown();
    }
    std::string Cell(int r, int c) const {
        auto* it = w->sgCAMtable->item(r, c);
        return it ? it->text().toStdString() : std::string();
    }
    void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // What the window shows of a file's content.
    std::vector<std::string> Snapshot() const {
        std::vector<std::string> s;
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            s.push_back(e->objectName().toStdString() + "=" + e->text().toStdString());
        for (int c = 0; c < w->sgCAMtable->columnCount(); ++c) s.push_back(Cell(2, c));
        s.push_back(std::to_string(w->nImgFrom));
        return s;
    }
    std::unique_ptr<TE_CAM_F> w;
    std::vector<std::string> shown;
};

TEST_F(EcdTest, SaveAndOpenRestoreEveryKey) {
    w->edAreaNo->setText("7");
    w->bbCreatTableClick();
    for (int i = 0; i <= 7; ++i) w->sgCAMtable->item(2, i + 1)->setText(QString::number(i * 11 - 3));
    const std::pair<QLineEdit*, const char*> edits[] = {
        {w->edP581, "12"},       {w->edP583, "2"},          {w->edP584, "7200"},   {w->edP585, "1"},
        {w->edP586, "50"},       {w->edP587, "60"},         {w->edP589, "70"},     {w->edP590, "3"},
        {w->edP591, "4"},        {w->edP592V, "80"},        {w->edP519, "0.5"},    {w->edLead, "90000"},
        {w->ed_nS, "7"},         {w->edUnitInCutter, "in"}, {w->edGearA, "3"},     {w->edGearB, "5"},
        {w->edKnifeNo, "2"},     {w->edD1, "610"},          {w->edD2, "260"},      {w->edEncoderPs, "2048"},
        {w->edPu, "123456"},     {w->edBigL, "1900"},       {w->edVcp, "5"},       {w->edUnit, "cm"},
        {w->edPulseS, "200000"}, {w->edPulseM, "300000"},   {w->edMaster_V, "150"}};
    for (auto [e, t] : edits) e->setText(t);
    w->edProfile1_S[0]->setText("10");
    w->cbAutoMatchWay->setCurrentIndex(2);
    w->cbHaveP584->setChecked(true);
    w->cbPulseM->setChecked(false);
    w->veCutPtr->item(2, 1)->setText("210");
    w->veCutPtrAdv->item(3, 1)->setText("12");
    w->nImgFrom = 1;
    const std::string path = dir.file("cam.ecd");
    ASSERT_TRUE(w->SaveEcdFile(path)) << gLastError.get();

    CMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Header", "FileCode", ""), "26672");
    EXPECT_EQ(ini.ReadString("Header", "DEV1", ""), "196612");
    EXPECT_EQ(ini.ReadString("Talbe", "7", ""), "74");
    EXPECT_EQ(ini.ReadString("CutPrint", "PL", ""), "210");
    EXPECT_EQ(ini.ReadString("CutPrint", "DegA", ""), "12");
    EXPECT_FALSE(ini.SectionExists("cubic"));
    const auto saved = Snapshot();
    std::vector<std::pair<std::string, std::string>> named;
    for (auto [e, t] : edits) named.emplace_back(e->objectName().toStdString(), t);

    w = std::make_unique<TE_CAM_F>();
    ASSERT_TRUE(w->OpenEcdFile(path)) << gLastError.get();
    for (const auto& [name, t] : named) EXPECT_EQ(w->findChild<QLineEdit*>(Q(name))->text().toStdString(), t) << name;
    EXPECT_EQ(w->edAreaNo->text(), "7");
    EXPECT_EQ(w->edProfile1_S[0]->text(), "10");
    EXPECT_EQ(w->cbAutoMatchWay->currentIndex(), 2);
    EXPECT_TRUE(w->cbHaveP584->isChecked());
    EXPECT_FALSE(w->cbPulseM->isChecked());
    EXPECT_EQ(w->veCutPtr->item(2, 1)->text(), "210");
    EXPECT_EQ(w->veCutPtrAdv->item(3, 1)->text(), "12");
    for (int i = 0; i <= 7; ++i) EXPECT_EQ(Cell(2, i + 1), std::to_string(i * 11 - 3));
    EXPECT_EQ(Cell(1, 8), "360");  // master positions come back equally spaced
    EXPECT_EQ(w->cbCreateTable->currentIndex(), 0);
    EXPECT_EQ(w->nCreateStep, 2);
    EXPECT_TRUE(w->bChartDrawn);
    // Saved again, the file is the same.
    ASSERT_TRUE(w->SaveEcdFile(dir.file("again.ecd")));
    CMemIniFile again(dir.file("again.ecd"));
    EXPECT_EQ(again.GetText(), ini.GetText());
    EXPECT_EQ(Snapshot(), saved);
}

TEST_F(EcdTest, ShortTableGetsZerosAndCubicKindsKeepTheirNumber) {
    Write(dir.file("short.ecd"),
          "[Header]\nFileCode=26672\nDEV1=196612\nnImgFrom=1\n[PARA]\nP5-82=5\n[Talbe]\n0=5\n1=6\n9=99\n");
    ASSERT_TRUE(w->OpenEcdFile(dir.file("short.ecd"))) << gLastError.get();
    EXPECT_EQ(Cell(2, 1), "5");
    EXPECT_EQ(Cell(2, 2), "6");
    EXPECT_EQ(Cell(2, 6), "0");
    EXPECT_EQ(w->sgCAMtable->columnCount(), 7);
    EXPECT_EQ(CamCubicKindText("[3]:Cubic Curve"), "3");
    EXPECT_EQ(CamCubicKindText("2"), "2");
}

TEST_F(EcdTest, OpenedCheckBoxesGovernTheirControls) {
    struct Case {
        bool pulseM, haveP584;
    };
    // Each file opened into the same window, so every state follows another.
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}, Case{true, true}}) {
        const std::string name = std::string("boxes") + (c.pulseM ? "1" : "0") + (c.haveP584 ? "1" : "0");
        Write(dir.file(name + ".ecd"), std::string("[Header]\nFileCode=26672\nDEV1=196612\nnImgFrom=1\n[PARA]\nP5-82=5\n") +
                                           "[Cutter]\nHaveP584=" + (c.haveP584 ? "1" : "0") +
                                           "\n[Info]\nPulseMChecked=" + (c.pulseM ? "1" : "0") + "\n");
        ASSERT_TRUE(w->OpenEcdFile(dir.file(name + ".ecd"))) << gLastError.get();
        ASSERT_EQ(w->cbPulseM->isChecked(), c.pulseM) << name;
        EXPECT_EQ(w->edPulseM->isEnabled(), c.pulseM) << name;
        EXPECT_EQ(w->stMaster_V2->isHidden(), !c.pulseM) << name;
        EXPECT_EQ(w->lbMaster_V2_Unit->isHidden(), !c.pulseM) << name;
        ASSERT_EQ(w->cbHaveP584->isChecked(), c.haveP584) << name;
        for (QLineEdit* e : {w->edD2, w->edLd2, w->edEncoderPs})
            EXPECT_EQ(e->isEnabled(), !c.haveP584) << name << " " << e->objectName().toStdString();
    }
}

// A V1001 file: header, directory of `entries` (4 + the unit and Profile1
// sections when `extras`), the skipped block, sections 2 and 3, then 4 and 5.
std::string V1001(int areas, bool extras, std::size_t cut = 0) {
    std::string b;
    auto u16 = [&](unsigned v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8 & 0xFF);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto pad = [&](std::size_t n) { b.append(n, '\0'); };
    const int n = extras ? 6 : 4;
    u16(0x6830);
    u16(0x1001);
    u16(0);
    u32(0x30004);
    u16(0);
    pad(116);
    u16(1);
    u32(0);
    u16(static_cast<unsigned>(n));
    pad(8);
    const std::size_t dirAt = b.size();
    pad(16u * n);
    pad(144);
    pad(16);  // section 2
    for (std::int32_t v : {100, areas, 1, 3600, 0, 0, 0, 0, 0, 0, 1}) u32(static_cast<std::uint32_t>(v));
    u32(1004);
    pad(16);  // section 3
    for (int i = 0; i <= areas; ++i) u32(static_cast<std::uint32_t>(i * 1000 - 1));
    std::size_t sec4 = 0, sec5 = 0;
    if (extras) {
        sec4 = b.size();
        pad(16);
        u16(4);
        b += "inch";
        pad(16 - 6);
        for (std::int32_t v : {5000, 6000, 70}) u32(static_cast<std::uint32_t>(v));
        pad(58);
        sec5 = b.size();
        pad(16);
        for (std::int32_t v : {10, 20, 20, 40, 30, 60, 20, 40, 20, 40, 55555, 4}) u32(static_cast<std::uint32_t>(v));
        pad(40);
    }
    auto entry = [&](int i, unsigned id, std::size_t start) {
        std::string e;
        e += static_cast<char>(id & 0xFF);
        e += static_cast<char>(id >> 8);
        for (int k = 0; k < 4; ++k) e += static_cast<char>(start >> (8 * k) & 0xFF);
        b.replace(dirAt + 16u * i, 6, e);
    };
    for (int i = 0; i < 4; ++i) entry(i, static_cast<unsigned>(i), 0);
    if (extras) {
        entry(4, 4, sec4);
        entry(5, 5, sec5);
    }
    if (cut) b.resize(b.size() - cut);
    return b;
}

TEST_F(EcdTest, OlderBinaryFormLoadsItsParametersTableAndSections) {
    Write(dir.file("old.ecd"), V1001(6, true));
    ASSERT_TRUE(w->OpenEcdFile(dir.file("old.ecd"))) << gLastError.get();
    EXPECT_EQ(w->edAreaNo->text(), "6");
    EXPECT_EQ(w->edP581->text(), "100");
    EXPECT_EQ(w->Device.firmware, 1004);
    EXPECT_EQ(w->nImgFrom, 1);
    EXPECT_EQ(Cell(2, 1), "-1");
    EXPECT_EQ(Cell(2, 7), "5999");
    EXPECT_EQ(w->edUnit->text(), "inch");
    EXPECT_EQ(w->edPulseS->text(), "5000");
    EXPECT_EQ(w->edMaster_V->text(), "70");
    EXPECT_EQ(w->edLead->text(), "55555");
    EXPECT_EQ(w->ed_nS->text(), "4");
    EXPECT_EQ(w->edP519->text(), "1.000");
    Write(dir.file("plain.ecd"), V1001(5, false));
    ASSERT_TRUE(w->OpenEcdFile(dir.file("plain.ecd"))) << gLastError.get();
    EXPECT_EQ(Cell(2, 6), "4999");
}

TEST_F(EcdTest, DamagedFilesChangeNothingAndSayWhy) {
    w->edAreaNo->setText("8");
    w->bbCreatTableClick();
    w->sgCAMtable->item(2, 3)->setText("333");
    const auto before = Snapshot();
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"bad code", std::string("\x31\x68rest of a file", 16), "Don't support this file format!"},
        {"DEV1 0", "[Header]\nFileCode=26672\nDEV1=0\n", "This is not an KIVO-R7 Type file(*.ecd)"},
        {"N 800", "[Header]\nFileCode=26672\nDEV1=196612\n[PARA]\nP5-82=800\n", "5~720"},
        {"table text", "[Header]\nFileCode=26672\nDEV1=196612\n[PARA]\nP5-82=5\n[Talbe]\n2=abc\n", "Point 2"},
        {"truncated", V1001(6, true, 30), "Open_CAM_ECD_File_V1001() failed! \n"},
        {"short table", V1001(6, false, 4), "Read Sec3. CAM table data Failed ! at 6"},
        {"binary N", V1001(800, false), "5~720"},
    };
    for (const Case& c : cases) {
        Write(dir.file("bad.ecd"), c.bytes);
        EXPECT_FALSE(w->OpenEcdFile(dir.file("bad.ecd"))) << c.what;
        EXPECT_NE(gLastError.get().find(c.text), std::string::npos) << c.what << ": " << gLastError.get();
        EXPECT_EQ(Snapshot(), before) << c.what;
    }
}

TEST_F(EcdTest, CutterTablesReopenToTheSameRows) {
    for (int way : {2, 3, 4, 5, 6}) {
        w = std::make_unique<TE_CAM_F>();
        w->cbCreateTable->setCurrentIndex(way);
        w->edVcp->setText("5");
        if (way == 4) w->edAreaNo->setText("200");
        if (way == 6) w->edAreaNo->setText("60");
        if (way == 5) {
            w->cbCreateTableChange();
            w->sgM->item(2, 2)->setText("4000");
        }
        const bool made = way == 2   ? w->CreateRotaryCutterTable()
                          : way == 3 ? w->CreateRotaryCutterTable_II()
                          : way == 4 ? w->CreateDynamicSyncTable()
                          : way == 5 ? w->CreatePoly3Table()
                                     : w->CreateCutterPrinterTable();
        ASSERT_TRUE(made) << way << ": " << gLastError.get();
        std::vector<std::string> rows;
        for (int c = 1; c < w->sgCAMtable->columnCount(); ++c) rows.push_back(Cell(2, c));
        ASSERT_TRUE(w->SaveEcdFile(dir.file("cut.ecd")));
        w = std::make_unique<TE_CAM_F>();
        ASSERT_TRUE(w->OpenEcdFile(dir.file("cut.ecd"))) << gLastError.get();
        EXPECT_EQ(w->nImgFrom, way + 1);
        EXPECT_EQ(w->sgCAMtable->columnCount(), static_cast<int>(rows.size()) + 1);
        EXPECT_EQ(w->cbCreateTable->currentIndex(), way);
        std::vector<std::string> again;
        for (int c = 1; c < w->sgCAMtable->columnCount(); ++c) again.push_back(Cell(2, c));
        EXPECT_EQ(again, rows) << way;
        EXPECT_EQ(w->edVcp->text(), "5");
    }
}

TEST_F(EcdTest, MainWindowRoutesAnEcdFileToTheEditor) {
    w.reset();
    setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
    {
        TE_CAM_F source;
        source.edAreaNo->setText("9");
        source.bbCreatTableClick();
        source.nImgFrom = 1;
        ASSERT_TRUE(source.SaveEcdFile(dir.file("route.ecd")));
    }
    auto main = std::make_unique<TMain_F>();
    main->showSettingsDialog = [] {};
    ConnectECam(*main);
    main->OpenAllKindFile(dir.file("route.ecd"));
    TE_CAM_F* form = nullptr;
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
        if (auto* f = qobject_cast<TE_CAM_F*>(sub->widget())) form = f;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edAreaNo->text(), "9");
    EXPECT_TRUE(shown.empty()) << shown.front();
    main.reset();
    unsetenv("KIVO_LOCK_DIR");
}

}  // namespace
}  // namespace kivo
