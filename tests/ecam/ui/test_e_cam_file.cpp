// The cam editor's .ecd files: the INI round trip of every key, the older
// binary form, damaged files that change nothing, and the main window's route.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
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

// Each test works on one editor window, w, and swaps it for a fresh one whenever a file has to be
// opened with nothing left over from earlier edits. Messages the program shows are collected in
// shown instead of being displayed.
class EcdTest : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        // The handler captures this fixture, so it must be taken out again in TearDown before the
        // fixture dies.
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        w = std::make_unique<TE_CAM_F>();
    }
    void TearDown() override {
        // The window goes first, while the message handler and the base fixture's texts are still
        // in place.
        w.reset();
        SetShowMsgHandler(nullptr);
        TextsTest::TearDown();
    }
    // A cell without an item reads as an empty string, so a missing item and an empty text compare
    // equal.
    std::string Cell(int r, int c) const {
        auto* it = w->sgCAMtable->item(r, c);
        return it ? it->text().toStdString() : std::string();
    }
    // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
    // statement, so the file is complete before a test opens it.
    void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // What the window shows of a file's content: its controls (in name
    // order: controls a way moves to its page come in another order), the
    // table's slave positions, the creation way and the 3-polynomial points.
    std::vector<std::string> Snapshot() const {
        std::vector<std::string> s;
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            s.push_back(e->objectName().toStdString() + "=" + e->text().toStdString());
        for (QComboBox* b : w->findChildren<QComboBox*>())
            s.push_back(b->objectName().toStdString() + "=" + std::to_string(b->currentIndex()));
        for (QCheckBox* b : w->findChildren<QCheckBox*>())
            s.push_back(b->objectName().toStdString() + "=" + (b->isChecked() ? "1" : "0"));
        // Only the control entries are sorted. The table cells, creation way and curve points are
        // appended afterwards, because their order is part of what is compared.
        std::sort(s.begin(), s.end());
        for (int c = 0; c < w->sgCAMtable->columnCount(); ++c) s.push_back(Cell(2, c));
        s.push_back(std::to_string(w->nImgFrom));
        for (const std::string& p : Points(*w)) s.push_back(p);
        return s;
    }
    // A file that can't be opened yields an empty string, and two of those compare equal; the
    // tests therefore assert that saving succeeded before they compare bytes.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The 3-polynomial grid as shown.
    std::vector<std::string> Points(const TE_CAM_F& f) const {
        // The grid is flattened row by row, header cells included, so a changed row count also
        // shows up as a difference.
        std::vector<std::string> s;
        for (int r = 0; r < f.sgM->rowCount(); ++r)
            for (int c = 0; c < f.sgM->columnCount(); ++c) {
                auto* it = f.sgM->item(r, c);
                s.push_back(it ? it->text().toStdString() : std::string());
            }
        return s;
    }
    // A fresh window on the 3-polynomial way with its default points.
    static void Poly3Way(TE_CAM_F& f) {
        // The index is set before the handler is called directly, so the handler runs with the
        // 3-polynomial way already selected.
        f.cbCreateTable->setCurrentIndex(5);
        f.cbCreateTableChange();
    }
    // The file a fresh window saves (manual, or with its 3-polynomial
    // curve), with `edit` applied to its keys.
    std::string Variant(const std::function<void(CMemIniFile&)>& edit, bool poly3 = false) {
        // A window of its own is used here, so building a variant leaves the controls of w as they
        // were.
        TE_CAM_F fresh;
        if (poly3) {
            Poly3Way(fresh);
            EXPECT_TRUE(fresh.CreatePoly3Table()) << gLastError.get();
        } else {
            // nImgFrom is the creation way's index plus one, so 1 marks the manual way, index 0.
            // The polynomial branch leaves it to CreatePoly3Table.
            fresh.nImgFrom = 1;
        }
        // The same base file is overwritten on each call. Callers get the edited text back as a
        // string and write it under a name of their own.
        const std::string base = dir.file("base.ecd");
        EXPECT_TRUE(fresh.SaveEcdFile(base)) << gLastError.get();
        CMemIniFile ini(base);
        edit(ini);
        return ini.GetText();
    }
    std::unique_ptr<TE_CAM_F> w;
    std::vector<std::string> shown;
};

TEST_F(EcdTest, SaveAndOpenRestoreEveryKey) {
    w->cbCreateTable->setCurrentIndex(0);
    w->edAreaNo->setText("7");
    w->bbCreatTableClick();
    // N areas have N + 1 points, and column 0 is the header: 7 areas fill columns 1 to 8. The
    // positions run from -3 to 7 * 11 - 3 = 74, so a negative number is covered too.
    for (int i = 0; i <= 7; ++i) w->sgCAMtable->item(2, i + 1)->setText(QString::number(i * 11 - 3));
    // The values are put in as texts and compared as texts, so a number that came back in another
    // format would fail as well.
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
    // The table was typed in by hand, so the creation way is set by hand too.
    w->nImgFrom = 1;
    const std::string path = dir.file("cam.ecd");
    ASSERT_TRUE(w->SaveEcdFile(path)) << gLastError.get();

    CMemIniFile ini(path);
    // 26672 is 0x6830, the same code that V1001 writes as the first word of the binary form; DEV1
    // 196612 is likewise its 0x30004.
    EXPECT_EQ(ini.ReadString("Header", "FileCode", ""), "26672");
    EXPECT_EQ(ini.ReadString("Header", "DEV1", ""), "196612");
    // The section name is spelled "Talbe" in the file and must stay that way for files to be found
    // readable. The key is the point's index, so "7" is the last point of 7 areas.
    EXPECT_EQ(ini.ReadString("Talbe", "7", ""), "74");
    EXPECT_EQ(ini.ReadString("CutPrint", "PL", ""), "210");
    EXPECT_EQ(ini.ReadString("CutPrint", "DegA", ""), "12");
    // A manual table has no curve behind it, so no curve section may be written.
    EXPECT_FALSE(ini.SectionExists("cubic"));
    const auto saved = Snapshot();
    // The pointers in edits die with the window replaced below. The object names are copied now,
    // so the same controls can be looked up in the new window.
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
    // Comparing bytes also catches changes in key order or number format that reading single keys
    // would miss.
    EXPECT_EQ(Bytes(dir.file("again.ecd")), Bytes(path));
    EXPECT_EQ(Snapshot(), saved);
}

TEST_F(EcdTest, ThreePolynomialPointsComeBackAsSaved) {
    Poly3Way(*w);
    // Fractions, a straight and a parabolic segment, and the last row's "NA".
    const std::pair<std::pair<int, int>, const char*> cells[] = {
        {{2, 1}, "72.5"}, {{2, 2}, "1000.25"}, {{2, 4}, "45.5"}, {{3, 2}, "-20.75"}, {{3, 3}, "[1]:Constant Line"},
        {{3, 4}, "NA"},   {{3, 5}, "NA"},      {{4, 3}, "[2]:Constant Acc."}, {{4, 4}, "30"}, {{4, 5}, "NA"},
        {{5, 2}, "12.5"}};
    // Grid row r holds point r - 1: row 0 is the header and row 1 is point 0. Cell (2, 1) is
    // therefore stored as key "1.1", and cell (6, 5) as "5.5".
    for (const auto& [at, text] : cells) w->sgM->item(at.first, at.second)->setText(text);
    w->cbAssignCMN->setChecked(true);
    w->edAssignCMN->setText("6");
    // The sample rate decides the number of areas: a step of 4 degrees over 360 gives the 90 areas
    // expected after reopening.
    w->edSapRate->setText("4");
    ASSERT_TRUE(w->CreatePoly3Table()) << gLastError.get();
    const std::string first = dir.file("poly.ecd"), second = dir.file("poly2.ecd");
    ASSERT_TRUE(w->SaveEcdFile(first)) << gLastError.get();
    CMemIniFile ini(first);
    // A segment kind is stored as its bare number, so "[1]:Constant Line" becomes "1", while "NA"
    // is stored as it stands.
    const std::pair<const char*, const char*> stored[] = {{"1.1", "72.5"}, {"1.2", "1000.25"}, {"1.3", "3"},
                                                          {"1.4", "45.5"}, {"2.3", "1"},       {"2.4", "NA"},
                                                          {"3.3", "2"},    {"5.3", "NA"},      {"5.5", "NA"}};
    for (auto [key, text] : stored) EXPECT_EQ(ini.ReadString("cubic", key, ""), text) << key;
    const auto shownBefore = Snapshot();
    // The points are part of the snapshot too, but comparing them separately first makes a failure
    // easier to place.
    const auto pointsBefore = Points(*w);

    w = std::make_unique<TE_CAM_F>();
    ASSERT_TRUE(w->OpenEcdFile(first)) << gLastError.get();
    EXPECT_EQ(Points(*w), pointsBefore);
    EXPECT_EQ(w->sgM->item(2, 1)->text(), "72.5");
    // Only "3" is in the file; the full label has to be rebuilt on opening.
    EXPECT_EQ(w->sgM->item(2, 3)->text(), "[3]:Cubic Curve");
    EXPECT_EQ(w->edAreaNo->text(), "90");
    EXPECT_EQ(Snapshot(), shownBefore);
    ASSERT_TRUE(w->SaveEcdFile(second)) << gLastError.get();
    EXPECT_EQ(Bytes(second), Bytes(first));
}

TEST_F(EcdTest, ATableEditedAfterItsCurveKeepsItsAreas) {
    // 60 areas saved beside a curve that samples into 72.
    Write(dir.file("edited.ecd"), Variant(
                                      [](CMemIniFile& ini) {
                                          // The default curve has a 5 degree step, hence 72 areas.
                                          // Points 0 to 60 get new positions and 61 to 72 are
                                          // deleted: leftover keys would be ignored on opening but
                                          // would spoil the byte comparison at the end.
                                          ini.WriteString("PARA", "P5-82", "60");
                                          for (int i = 0; i <= 72; ++i)
                                              if (i <= 60)
                                                  ini.WriteString("Talbe", std::to_string(i), std::to_string(7 * i));
                                              else
                                                  ini.DeleteKey("Talbe", std::to_string(i));
                                      },
                                      true));
    ASSERT_TRUE(w->OpenEcdFile(dir.file("edited.ecd"))) << gLastError.get();
    EXPECT_EQ(w->edAreaNo->text(), "60");
    // 60 areas give 61 points plus the header column. Had the table been sampled from the curve
    // again, there would be 74 columns and other positions.
    ASSERT_EQ(w->sgCAMtable->columnCount(), 62);
    for (int i = 0; i <= 60; ++i) EXPECT_EQ(Cell(2, i + 1), std::to_string(7 * i)) << i;
    ASSERT_TRUE(w->SaveEcdFile(dir.file("edited2.ecd")));
    EXPECT_EQ(Bytes(dir.file("edited2.ecd")), Bytes(dir.file("edited.ecd")));
}

TEST_F(EcdTest, EngageWordComesBack) {
    // The fields are the control states expected for a word, read by hex digits from the low end.
    // In 0x5C230 the second digit 3 is y, the third 2 is z, and the digits above the fourth, 05,
    // are ba. The fourth, C, is 8 + 4: cam off after, and distance with option 1. In 0x9110 it is
    // 9, or 8 + 1: cam off after, and DI CAM OFF.
    struct Case {
        std::int32_t word;
        int y, z, ba;
        bool never, diCamOff, distance;
        // An index of -1 means that nothing is selected, which is expected whenever distance is
        // off.
        int option;
        bool offAfter;
    } cases[] = {
        {37136, 1, 1, 0, false, true, false, -1, true},   // 0x9110: DI CAM OFF, cam off after
        {0, 0, 0, 0, true, false, false, -1, false},      // never disengage
        {0x5C230, 3, 2, 5, false, false, true, 1, true},  // distance, "return to LEAD", PR05
        {0x3E6050, 5, 0, 62, false, false, true, 2, false},
        {0x500, 0, -1, 0, true, false, false, -1, false},  // an engage time beyond the list is kept
    };
    for (const Case& c : cases) {
        const std::string word = std::to_string(c.word);
        Write(dir.file("e1.ecd"), Variant([&](CMemIniFile& ini) { ini.WriteString("PARA", "P5-88", word); }));
        w = std::make_unique<TE_CAM_F>();
        ASSERT_TRUE(w->OpenEcdFile(dir.file("e1.ecd"))) << gLastError.get();
        EXPECT_EQ(w->gbP588_Y->currentIndex(), c.y) << word;
        EXPECT_EQ(w->gbP588_Z->currentIndex(), c.z) << word;
        EXPECT_EQ(w->cbP588_BA->currentIndex(), c.ba) << word;
        EXPECT_EQ(w->cbP588_U_0->isChecked(), c.never) << word;
        EXPECT_EQ(w->cbP588_U_1->isChecked(), c.diCamOff) << word;
        EXPECT_EQ(w->cbP588_U_2->isChecked(), c.distance) << word;
        EXPECT_EQ(w->rgP588_U2->currentIndex(), c.option) << word;
        // The distance options may be chosen only while the distance box is checked.
        EXPECT_EQ(w->rgP588_U2->isEnabled(), c.distance) << word;
        EXPECT_EQ(w->cbP588_U_8->isChecked(), c.offAfter) << word;
        const auto shownBefore = Snapshot();
        ASSERT_TRUE(w->SaveEcdFile(dir.file("e2.ecd")));
        // For 0x500 no engage time is selected, so the window's choice alone could not give the
        // word back; it must still be saved unchanged.
        EXPECT_EQ(CMemIniFile(dir.file("e2.ecd")).ReadString("PARA", "P5-88", ""), word);
        w = std::make_unique<TE_CAM_F>();
        ASSERT_TRUE(w->OpenEcdFile(dir.file("e2.ecd"))) << gLastError.get();
        EXPECT_EQ(Snapshot(), shownBefore) << word;
        // e1 is the edited variant, e2 is saved after opening it, and e3 after opening e2. A
        // second round trip must add no further change.
        ASSERT_TRUE(w->SaveEcdFile(dir.file("e3.ecd")));
        EXPECT_EQ(Bytes(dir.file("e3.ecd")), Bytes(dir.file("e2.ecd"))) << word;
    }
}

TEST_F(EcdTest, TableKeysBeyondNAreIgnoredAndCubicKindsKeepTheirNumber) {
    Write(dir.file("long.ecd"), Variant([](CMemIniFile& ini) {
              // A fresh window has 5 areas, so the table's keys run from 0 to 5. Key 9 lies beyond
              // them and must neither widen the table nor raise an error.
              ini.WriteString("Talbe", "0", "5");
              ini.WriteString("Talbe", "1", "6");
              ini.WriteString("Talbe", "9", "99");
          }));
    ASSERT_TRUE(w->OpenEcdFile(dir.file("long.ecd"))) << gLastError.get();
    EXPECT_EQ(Cell(2, 1), "5");
    EXPECT_EQ(Cell(2, 2), "6");
    // 5 areas make 6 points, plus the header column.
    EXPECT_EQ(w->sgCAMtable->columnCount(), 7);
    // Both forms are accepted: the label shown in the grid and the bare number found in a file.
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
        Write(dir.file(name + ".ecd"), Variant([&](CMemIniFile& ini) {
                  ini.WriteString("Cutter", "HaveP584", c.haveP584 ? "1" : "0");
                  ini.WriteString("Info", "PulseMChecked", c.pulseM ? "1" : "0");
              }));
        ASSERT_TRUE(w->OpenEcdFile(dir.file(name + ".ecd"))) << gLastError.get();
        ASSERT_EQ(w->cbPulseM->isChecked(), c.pulseM) << name;
        EXPECT_EQ(w->edPulseM->isEnabled(), c.pulseM) << name;
        // The window is never shown, so isVisible would be false for its children in either case.
        // isHidden tells whether the control itself was hidden.
        EXPECT_EQ(w->stMaster_V2->isHidden(), !c.pulseM) << name;
        EXPECT_EQ(w->lbMaster_V2_Unit->isHidden(), !c.pulseM) << name;
        ASSERT_EQ(w->cbHaveP584->isChecked(), c.haveP584) << name;
        // These fields work the other way round: checking the box locks them.
        for (QLineEdit* e : {w->edD2, w->edLd2, w->edEncoderPs})
            EXPECT_EQ(e->isEnabled(), !c.haveP584) << name << " " << e->objectName().toStdString();
    }
}

// A V1001 file: header, directory of `entries` (4 + the unit and Profile1
// sections when `extras`), the skipped block, sections 2 and 3, then 4 and 5.
std::string V1001(int areas, bool extras, std::size_t cut = 0) {
    std::string b;
    // Numbers are written low byte first, so 0x6830 becomes the bytes 30 68.
    auto u16 = [&](unsigned v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8 & 0xFF);
    };
    // The low half goes first: 0x30004 is written as 04 00 03 00.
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
    // The header before this point is 144 bytes long. The directory is left as zeros for now,
    // since the starts of sections 4 and 5 are known only once they have been appended.
    const std::size_t dirAt = b.size();
    pad(16u * n);
    pad(144);
    pad(16);  // section 2
    // The first value comes back in edP581 and the second is the number of areas, which also
    // governs how many table points follow.
    for (std::int32_t v : {100, areas, 1, 3600, 0, 0, 0, 0, 0, 0, 1}) u32(static_cast<std::uint32_t>(v));
    u32(1004);
    pad(16);  // section 3
    // As in the INI form, N areas need N + 1 points. With 6 areas they run from -1 to 5999, so the
    // first one tests the sign.
    for (int i = 0; i <= areas; ++i) u32(static_cast<std::uint32_t>(i * 1000 - 1));
    std::size_t sec4 = 0, sec5 = 0;
    if (extras) {
        // A section's start is the offset of its 16 byte lead-in, not of its first value.
        sec4 = b.size();
        pad(16);
        // The unit is a length followed by its letters in a field of 16 bytes: 2 for the length, 4
        // for "inch" and 10 of padding.
        u16(4);
        b += "inch";
        pad(16 - 6);
        for (std::int32_t v : {5000, 6000, 70}) u32(static_cast<std::uint32_t>(v));
        pad(58);
        sec5 = b.size();
        pad(16);
        // The last two values are the ones the test finds in edLead and ed_nS.
        for (std::int32_t v : {10, 20, 20, 40, 30, 60, 20, 40, 20, 40, 55555, 4}) u32(static_cast<std::uint32_t>(v));
        pad(40);
    }
    // An entry takes 16 bytes, of which the first 6 are filled: a 2 byte id and a 4 byte start,
    // low byte first. Replacing exactly 6 bytes keeps the length, so the recorded offsets stay
    // valid. Entry 4 lands at 144 + 64 = 208.
    auto entry = [&](int i, unsigned id, std::size_t start) {
        std::string e;
        e += static_cast<char>(id & 0xFF);
        e += static_cast<char>(id >> 8);
        for (int k = 0; k < 4; ++k) e += static_cast<char>(start >> (8 * k) & 0xFF);
        b.replace(dirAt + 16u * i, 6, e);
    };
    // The first four entries keep a start of 0, so a file must load without a usable offset for
    // them.
    for (int i = 0; i < 4; ++i) entry(i, static_cast<unsigned>(i), 0);
    if (extras) {
        entry(4, 4, sec4);
        entry(5, 5, sec5);
    }
    // Bytes are cut off the end, after the directory is filled. With extras, 30 bytes fall inside
    // the last padding; without them, 4 bytes remove exactly the last table point.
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
    // Point i is shown in column i + 1, so column 7 holds point 6.
    EXPECT_EQ(Cell(2, 1), "-1");
    EXPECT_EQ(Cell(2, 7), "5999");
    EXPECT_EQ(w->edUnit->text(), "inch");
    EXPECT_EQ(w->edPulseS->text(), "5000");
    EXPECT_EQ(w->edMaster_V->text(), "70");
    EXPECT_EQ(w->edLead->text(), "55555");
    EXPECT_EQ(w->ed_nS->text(), "4");
    EXPECT_EQ(w->edP519->text(), "1.000");
    // A file without the two extra sections is complete as well, and it opens into a window that
    // already holds another file: point 5 reads 5 * 1000 - 1.
    Write(dir.file("plain.ecd"), V1001(5, false));
    ASSERT_TRUE(w->OpenEcdFile(dir.file("plain.ecd"))) << gLastError.get();
    EXPECT_EQ(Cell(2, 6), "4999");
}

TEST_F(EcdTest, DamagedFilesChangeNothingAndSayWhy) {
    // The window gets a state unlike a fresh one, 8 areas and a position of 333, so that both a
    // partial load and a reset to defaults would show.
    w->edAreaNo->setText("8");
    w->bbCreatTableClick();
    w->sgCAMtable->item(2, 3)->setText("333");
    const auto before = Snapshot();
    // Each case pairs a file's bytes with a fragment of the expected error. "bad code" starts with
    // 31 68, one above the valid 30 68. A TotNo of 7 asks for a point 6 that the default curve
    // lacks, so "6.1" is reported missing. A sample step of 73 fits fewer than 5 times into 360,
    // below the 5~720 limit.
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"bad code", std::string("\x31\x68rest of a file", 16), "Don't support this file format!"},
        {"DEV1 0", "[Header]\nFileCode=26672\nDEV1=0\n", "This is not an KIVO-R7 Type file(*.ecd)"},
        {"N 800", Variant([](CMemIniFile& ini) { ini.WriteString("PARA", "P5-82", "800"); }), "5~720"},
        {"table text", Variant([](CMemIniFile& ini) { ini.WriteString("Talbe", "2", "abc"); }), "Point 2"},
        // A key the window sends is not made up.
        {"table point", Variant([](CMemIniFile& ini) { ini.DeleteKey("Talbe", "3"); }),
         "The file is damaged: the key \"3\" of section [Talbe] is missing!"},
        {"last table point", Variant([](CMemIniFile& ini) { ini.DeleteKey("Talbe", "5"); }), "\"5\" of section [Talbe]"},
        {"P5-84", Variant([](CMemIniFile& ini) { ini.DeleteKey("PARA", "P5-84"); }), "\"P5-84\" of section [PARA]"},
        {"P5-19", Variant([](CMemIniFile& ini) { ini.DeleteKey("PARA", "P5-19"); }), "\"P5-19\" of section [PARA]"},
        {"P5-88", Variant([](CMemIniFile& ini) { ini.DeleteKey("PARA", "P5-88"); }), "\"P5-88\" of section [PARA]"},
        {"P5-88 text", Variant([](CMemIniFile& ini) { ini.WriteString("PARA", "P5-88", "0x9Z"); }), "P5-88 : "},
        // The 3-polynomial points must all be there and make a curve.
        {"point cell", Variant([](CMemIniFile& ini) { ini.DeleteKey("cubic", "1.2"); }, true),
         "\"1.2\" of section [cubic]"},
        {"point count", Variant([](CMemIniFile& ini) { ini.DeleteKey("cubic", "TotNo"); }, true), "\"TotNo\""},
        {"more points than keys", Variant([](CMemIniFile& ini) { ini.WriteString("cubic", "TotNo", "7"); }, true),
         "\"6.1\" of section [cubic]"},
        {"point text", Variant([](CMemIniFile& ini) { ini.WriteString("cubic", "2.1", "1O0"); }, true), "Point 2"},
        {"point kind", Variant([](CMemIniFile& ini) { ini.WriteString("cubic", "1.3", "7"); }, true), "Point 1"},
        {"falling degrees", Variant([](CMemIniFile& ini) { ini.WriteString("cubic", "3.1", "100"); }, true),
         "the degrees must rise"},
        {"angle text", Variant([](CMemIniFile& ini) { ini.WriteString("cubic", "0.4", "ninety"); }, true), "Point 0"},
        {"sample step", Variant([](CMemIniFile& ini) { ini.WriteString("cubic", "SampDeg", "0"); }, true),
         "sample step"},
        {"too few samples", Variant([](CMemIniFile& ini) { ini.WriteString("cubic", "SampDeg", "73"); }, true),
         "5~720"},
        {"truncated", V1001(6, true, 30), "Open_CAM_ECD_File_V1001() failed! \n"},
        {"short table", V1001(6, false, 4), "Read Sec3. CAM table data Failed ! at 6"},
        {"binary N", V1001(800, false), "5~720"},
    };
    // The same window takes all the files in turn and is compared with the first snapshot, so a
    // change that slips through makes the later cases fail too.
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
        // The change handler must fill the grid before one of its cells can be edited.
        if (way == 5) {
            w->cbCreateTableChange();
            w->sgM->item(2, 2)->setText("4000");
        }
        // Each way has its own builder; way 6 is the one left for the final branch.
        const bool made = way == 2   ? w->CreateRotaryCutterTable()
                          : way == 3 ? w->CreateRotaryCutterTable_II()
                          : way == 4 ? w->CreateDynamicSyncTable()
                          : way == 5 ? w->CreatePoly3Table()
                                     : w->CreateCutterPrinterTable();
        ASSERT_TRUE(made) << way << ": " << gLastError.get();
        // The positions are kept as shown, without the header column, because the window that made
        // them is about to be replaced.
        std::vector<std::string> rows;
        for (int c = 1; c < w->sgCAMtable->columnCount(); ++c) rows.push_back(Cell(2, c));
        ASSERT_TRUE(w->SaveEcdFile(dir.file("cut.ecd")));
        w = std::make_unique<TE_CAM_F>();
        ASSERT_TRUE(w->OpenEcdFile(dir.file("cut.ecd"))) << gLastError.get();
        // The stored way is one above the selected index, so index 4 comes back as 5.
        EXPECT_EQ(w->nImgFrom, way + 1);
        EXPECT_EQ(w->sgCAMtable->columnCount(), static_cast<int>(rows.size()) + 1);
        EXPECT_EQ(w->cbCreateTable->currentIndex(), way);
        std::vector<std::string> again;
        for (int c = 1; c < w->sgCAMtable->columnCount(); ++c) again.push_back(Cell(2, c));
        EXPECT_EQ(again, rows) << way;
        EXPECT_EQ(w->edVcp->text(), "5");
    }
}

TEST_F(EcdTest, SavingOverAFileAsksOnce) {
    const std::string path = dir.file("over.ecd");
    Write(path, "old");
    int questions = 0;
    // The window's own question goes through this hook, while one asked by the file dialog appears
    // as a message box. Both add to the same counter, so asking in both places would count 2.
    w->askYesNo = [&](const std::string& text) {
        ++questions;
        EXPECT_EQ(text, "File Existed, Overwrite it ?");
        return true;
    };
    // Plays the user: the file dialog gets the existing name, any question
    // box on the way is counted and answered Yes.
    bool named = false;
    // The save call does not return until its dialog is closed. The timer keeps firing in the
    // dialog's event loop and so can act while the test itself is waiting.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(top)) {
                ++questions;
                // The click is queued so that the box closes after this callback has returned, not
                // while the list of windows is being walked.
                QMetaObject::invokeMethod(box->button(QMessageBox::Yes), "click", Qt::QueuedConnection);
            } else if (auto* dlg = qobject_cast<QFileDialog*>(top); dlg && !named) {
                // Set at once, so that later ticks do not name and accept the same dialog again.
                named = true;
                dlg->selectFile(Q(path));
                QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
            }
        }
    });
    // The timer has to run before the save starts, or nobody would answer the dialog.
    user.start(20);
    w->tbSaveClick();
    user.stop();
    // Makes sure the dialog really came up; a save that skipped it could otherwise pass on the
    // count alone.
    EXPECT_TRUE(named);
    EXPECT_EQ(questions, 1);
    // The old content had no such key, so finding it proves that the file was replaced.
    EXPECT_EQ(CMemIniFile(path).ReadString("Header", "FileCode", ""), "26672");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Save as E-CAM file OK !");
}

TEST_F(EcdTest, MainWindowRoutesAnEcdFileToTheEditor) {
    // The editor under test is the one the main window opens, so the fixture's own is removed
    // first. TearDown copes with the empty pointer.
    w.reset();
    // Set before the main window is created and cleared only after it is destroyed, so its whole
    // life falls under the test's own directory.
    setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
    {
        // The source window lives only in this block and is gone before the main window opens the
        // file.
        TE_CAM_F source;
        source.edAreaNo->setText("9");
        source.bbCreatTableClick();
        source.nImgFrom = 1;
        ASSERT_TRUE(source.SaveEcdFile(dir.file("route.ecd")));
    }
    auto main = std::make_unique<TMain_F>();
    // An empty function takes the place of the settings dialog, so no dialog can wait here for an
    // answer.
    main->showSettingsDialog = [] {};
    // The editor has to be connected before the file is opened, since that is the route being
    // tested.
    ConnectECam(*main);
    main->OpenAllKindFile(dir.file("route.ecd"));
    // The editor is found by its type among the MDI children. The pointer belongs to the main
    // window and is not valid after main.reset().
    TE_CAM_F* form = nullptr;
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
        if (auto* f = qobject_cast<TE_CAM_F*>(sub->widget())) form = f;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edAreaNo->text(), "9");
    // The streamed text is evaluated only if the check fails, and then shown has a first element.
    EXPECT_TRUE(shown.empty()) << shown.front();
    main.reset();
    unsetenv("KIVO_LOCK_DIR");
}

}  // namespace
}  // namespace kivo
