// The system analysis window without a drive: the Bode drawing (scales of
// the axis set, draw order, lost-data text), cursor, zoom and the developer
// view, the copy to the B line, and the .dit files through the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTableView>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "params_ui/ParaForm.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/TextsFixture.h"
#include "shell/ui/Controls.h"
#include "tuning/Bode_view.h"
#include "tuning/DitFile.h"
#include "tuning/ui/BodePlot.h"
#include "tuning/ui/SysDist.h"
#include "BodeTestSet.h"

namespace kivo {
namespace {

// Whether `c` lies within one pixel of (x, y).
bool Near(const QImage& img, int x, int y, const QColor& c) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (img.rect().contains(x + dx, y + dy) && img.pixelColor(x + dx, y + dy) == c) return true;
    return false;
}

int X(const BODE_DS& line, const BODE_DS& P, int k) {
    return static_cast<int>(gPlotRect.left + (line.sys_frq_log[static_cast<std::size_t>(k)] - P.dMinLogF) * P.dSclF);
}
int YMag(const BODE_DS& line, const BODE_DS& P, int k) {
    return static_cast<int>(gPlotRect.top + (P.dMaxMag - line.sys_mag[static_cast<std::size_t>(k)]) * P.dSclMag);
}

TEST(BodePlot, BothLinesUseTheAxisSetAndTheFrontLineIsDrawnLast) {
    QImage mag(kBodeImageW, kBodeImageH, QImage::Format_RGB32), phs = mag;
    BODE_DS a = MakeSet(1), b = MakeSet(1);
    for (double& v : b.sys_mag) v += 40;  // far outside the A line's range
    BODE_PLOT_OPTS o;
    o.showB = true;
    std::string status;
    ASSERT_EQ(DrawBode(mag, phs, a, b, o, &status), &a);
    EXPECT_EQ(status, "");
    // Both drawn with the A line's limits: B's points lie where A's scales put them.
    int aHits = 0, bHits = 0, tried = 0;
    for (int k = 40; k < 1000; k += 37) {
        const int yb = YMag(b, a, k);
        if (yb < gPlotRect.top || yb >= gPlotRect.bottom) continue;
        ++tried;
        bHits += Near(mag, X(b, a, k), yb, o.bColour);
    }
    for (int k = 40; k < 1000; k += 37) aHits += Near(mag, X(a, a, k), YMag(a, a, k), o.aColour);
    EXPECT_GT(aHits, 20);
    EXPECT_EQ(bHits, tried);
    // Identical lines: the one drawn last shows.
    BODE_DS same = MakeSet(1);
    for (int order : {21, 12}) {
        o.drawOrder = order;
        ASSERT_NE(DrawBode(mag, phs, a, same, o, nullptr), nullptr);
        const QColor front = order == 21 ? o.aColour : o.bColour;
        const QColor back = order == 21 ? o.bColour : o.aColour;
        int f = 0, hidden = 0;
        for (int k = 40; k < 1000; k += 37) {
            f += Near(mag, X(a, a, k), YMag(a, a, k), front);
            hidden += mag.pixelColor(X(a, a, k), YMag(a, a, k)) == back;
        }
        EXPECT_GT(f, 20) << order;
        EXPECT_EQ(hidden, 0) << order;
    }
}

// The frequency axis's labels never cover each other, wherever the shown
// band starts and ends (an end at 1320 Hz beside the 1000 Hz decade among
// them), and the band's ends show where they have room.
TEST(BodePlot, FrequencyLabelsDoNotCoverEachOther) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(10);
    const QFontMetrics fm(font);
    BODE_DS p = MakeSet(1);
    const std::int32_t first = p.nS, last = p.nE;
    int endShown = 0;
    for (std::int32_t s : {first, first + 3, first + 40})
        for (std::int32_t e = s + 30; e <= last; e += 3) {
            p.nS = s;
            p.nE = e;
            ASSERT_TRUE(FindMinMax(p) && CalcScales(p));
            const std::vector<BODE_AXIS_LABEL> labels = FrequencyAxisLabels(p, fm);
            for (std::size_t i = 0; i < labels.size(); ++i)
                for (std::size_t j = i + 1; j < labels.size(); ++j) {
                    const BODE_AXIS_LABEL &a = labels[i], &b = labels[j];
                    EXPECT_TRUE(a.x + fm.horizontalAdvance(a.text) <= b.x || b.x + fm.horizontalAdvance(b.text) <= a.x)
                        << "\"" << a.text.toStdString() << "\" at " << a.x << " and \"" << b.text.toStdString()
                        << "\" at " << b.x << ", band " << p.sys_frq[static_cast<std::size_t>(s)] << " .. "
                        << p.sys_frq[static_cast<std::size_t>(e)] << " Hz";
                }
            const QString end = QString::number(static_cast<std::int64_t>(p.sys_frq[static_cast<std::size_t>(e)]));
            endShown += std::any_of(labels.begin(), labels.end(),
                                    [&](const BODE_AXIS_LABEL& l) { return l.text == end && l.x == gPlotRect.right - 5; });
        }
    EXPECT_GT(endShown, 0);
    // A set that is not ready has no labels of its own.
    p.bReady = 0;
    EXPECT_TRUE(FrequencyAxisLabels(p, fm).empty());
}

// The redraw keeps only each pixel column's extremes; it must give exactly
// the pixels of a polyline through every point drawn as one vertical run per
// column (the plain way), for both plots of a large set.
TEST(BodePlot, ColumnExtremesGiveThePixelsOfEveryPoint) {
    QImage mag(kBodeImageW, kBodeImageH, QImage::Format_RGB32), phs = mag;
    BODE_DS a = MakeSet(5), none;
    const BODE_PLOT_OPTS o;
    ASSERT_EQ(DrawBode(mag, phs, a, none, o, nullptr), &a);
    QImage refMag(kBodeImageW, kBodeImageH, QImage::Format_RGB32), refPhs = refMag;
    ClearPlots(refMag, refPhs);
    ASSERT_TRUE(DrawGrid(refMag, refPhs, &a, o));
    const auto tr = [](double v) { return static_cast<int>(std::clamp(v, -1e6, 1e6)); };
    const auto plain = [&](QImage& img, const std::vector<double>& v, double top, double scale) {
        QPainter p(&img);
        p.setPen(o.aColour);
        const auto x = [&](int k) {
            return tr(gPlotRect.left + (a.sys_frq_log[static_cast<std::size_t>(k)] - a.dMinLogF) * a.dSclF);
        };
        const auto y = [&](int k) { return tr(gPlotRect.top + (top - v[static_cast<std::size_t>(k)]) * scale); };
        int cx = x(a.nS), lo = y(a.nS), hi = lo, yl = lo;
        for (int k = a.nS + 1; k <= a.nE; ++k) {
            const int nx = x(k), ny = y(k);
            if (nx == cx) {
                lo = std::min(lo, ny), hi = std::max(hi, ny), yl = ny;
                continue;
            }
            if (hi != lo) p.drawLine(cx, lo, cx, hi);
            p.drawLine(cx, yl, nx, ny);
            cx = nx, lo = hi = yl = ny;
        }
        if (hi != lo) p.drawLine(cx, lo, cx, hi);
    };
    plain(refMag, a.sys_mag, a.dMaxMag, a.dSclMag);
    plain(refPhs, a.sys_phs, a.dMaxPhs, a.dSclPhs);
    EXPECT_TRUE(mag == refMag);
    EXPECT_TRUE(phs == refPhs);
}

TEST(BodePlot, OnlyTheBLineIsTheAxisSetAndNamesItsLostData) {
    QImage mag(kBodeImageW, kBodeImageH, QImage::Format_RGB32), phs = mag;
    BODE_DS a, b = MakeSet(2);
    b.bDataBad = 1;
    BODE_PLOT_OPTS o;
    o.showB = true;
    std::string status;
    EXPECT_EQ(DrawBode(mag, phs, a, b, o, &status), &b);
    EXPECT_EQ(status, "B-Line Data is not perfect! Including lost data!");
    EXPECT_EQ(b.nMarkYMag, -100);
    BODE_DS none;
    EXPECT_EQ(DrawBode(mag, phs, none, a, o, &status), nullptr);
}

class SysDistViewTest : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        w = new TSysDist_F;
        w->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete w.data();
        TParaForm_F::showModal = nullptr;
        SetShowMsgHandler(nullptr);
        TextsTest::TearDown();
    }
    void LoadA() {
        w->bode_a = MakeSet(3);
        w->bode_a.nLineId = 1;
        w->DrawBode();
    }
    QPointer<TSysDist_F> w;
    std::vector<std::string> shown;
};

TEST_F(SysDistViewTest, CursorZoomAndDeveloperView) {
    LoadA();
    BODE_DS& a = w->bode_a;
    ASSERT_EQ(a.nE, 1024);
    // The cursor follows the mouse inside the plot only.
    w->imgMagMouseMove(300, 60);
    const QString hz = w->stHz->text();
    EXPECT_NE(a.nMarkYMag, -100);
    w->imgMagMouseMove(59, 60);
    w->imgMagMouseMove(561, 60);
    EXPECT_EQ(w->stHz->text(), hz);
    EXPECT_EQ(w->stHz->text().toInt(), static_cast<int>(a.sys_frq[static_cast<std::size_t>(w->nCursorA)]));
    struct Drag {
        int x0, y0, x1, y1;
        bool zooms;
    };
    for (const Drag& d : {Drag{300, 50, 312, 62, false}, Drag{300, 50, 313, 50, true}, Drag{300, 50, 300, 63, true}}) {
        SCOPED_TRACE(d.x1 - d.x0 + d.y1 - d.y0);
        w->tbShowALLClick();
        w->imgMagMouseDown(d.x0, d.y0);
        w->imgMagMouseMove(d.x1, d.y1);
        w->imgMagMouseUp(d.x1, d.y1);
        EXPECT_FALSE(w->gBodeDragging);
        EXPECT_EQ(a.nS != 0 || a.nE != 1024, d.zooms);
    }
    // Zoom out of the whole view stops at the band's own end; 400..500 widens to 300..600.
    w->tbShowALLClick();
    w->imgMagDblClick();
    EXPECT_EQ(a.nS, 0);
    EXPECT_EQ(a.nE, 1024);
    a.nS = 400;
    a.nE = 500;
    w->imgMagDblClick();
    EXPECT_EQ(a.nS, 300);
    EXPECT_EQ(a.nE, 600);
    // The dump of the zoomed line: columns 1 .. 300 are points 300 .. 599.
    w->BitBtn6Click();
    const QAbstractItemModel* m = w->sgA->model();
    EXPECT_EQ(m->columnCount(), 303);
    EXPECT_EQ(m->index(0, 1).data().toString(), "300");
    EXPECT_EQ(m->index(0, 300).data().toString(), "599");
    EXPECT_EQ(m->index(0, 301).data().toString(), "");
    EXPECT_EQ(m->index(1, 0).data().toString(), "CH1 org x");
    // Ctrl+D twice: the developer view and the third analysis type come and go.
    const int height = w->height();
    for (int i = 0; i < 2; ++i) {
        w->actDebug->trigger();
        EXPECT_EQ(w->GroupBox1->isVisible(), i == 0);
        EXPECT_EQ(w->GroupBox4->isVisible(), i == 0);
        EXPECT_EQ(w->cbAnaType->count(), i == 0 ? 3 : 2);
        EXPECT_EQ(w->height(), i == 0 ? 800 : 600);
    }
    EXPECT_NE(height, 0);
}

TEST_F(SysDistViewTest, CopyOfAnEmptyALineStillCopiesTheTexts) {
    w->stR[3]->setText("1234");
    w->bbSetToBaseClick();
    EXPECT_EQ(shown, std::vector<std::string>{"Source Bode is not ready!"});
    EXPECT_EQ(w->stR_B[3]->text(), "1234");
    EXPECT_TRUE(w->cbShowBline->isChecked());
    LoadA();
    shown.clear();
    w->bbSetToBaseClick();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(w->bode_b.bReady);
    EXPECT_EQ(w->bode_b.nE, w->bode_a.nE);
}

TEST_F(SysDistViewTest, SavedFileOpensIntoTheBLineAndABadOneKeepsIt) {
    LoadA();
    w->bode_a.nGainPar[0] = 77;
    w->bode_a.nBodeType = 2;
    const std::string file = dir.file("a.dit");
    w->askFileName = [&](bool) { return file; };
    w->tbSaveClick();
    ASSERT_EQ(shown, std::vector<std::string>{"OK"});
    EXPECT_EQ(std::filesystem::file_size(file), 33488u);
    {
        // The header carries the about box's version text, padded with zero bytes.
        std::ifstream in(file, std::ios::binary);
        std::string head(0x30, '\0');
        in.read(head.data(), 0x30);
        const std::string version = gSoftwareVersionText.get();
        ASSERT_FALSE(version.empty());
        std::string want = version.substr(0, 32);
        want.resize(32, '\0');
        EXPECT_EQ(head.substr(0x10, 32), want);
    }
    int pages = 0;
    TParaForm_F::showModal = [&](TParaForm_F& f, int code) {
        ++pages;
        EXPECT_EQ(code, 402);
        f.rgDistLoadOpt->setItemIndex(1);
        return static_cast<int>(PDLG_OK);
    };
    shown.clear();
    ASSERT_TRUE(w->OpenDitFile(file)) << gLastError.get();
    EXPECT_EQ(pages, 1);
    const BODE_DS &a = w->bode_a, &b = w->bode_b;
    ASSERT_TRUE(b.bReady);
    EXPECT_EQ(b.nE, a.nE);
    EXPECT_EQ(b.dResFrq, a.dResFrq);
    EXPECT_EQ(w->stR_B[0]->text(), "77");
    EXPECT_TRUE(w->cbShowBline->isChecked());
    // A damaged file: refused, the B line keeps what it had.
    { std::ofstream(dir.file("bad.dit"), std::ios::binary) << std::string(200, '\x31'); }
    EXPECT_FALSE(w->OpenDitFile(dir.file("bad.dit")));
    EXPECT_NE(gLastError.get().find("Unknow file format!"), std::string::npos);
    EXPECT_TRUE(b.bReady);
    EXPECT_EQ(b.nE, a.nE);
    // Cancel of the line choice: nothing loaded, nothing to show.
    TParaForm_F::showModal = [](TParaForm_F&, int) { return static_cast<int>(PDLG_CANCEL); };
    EXPECT_TRUE(w->OpenDitFile(dir.file("bad.dit")));
    EXPECT_FALSE(w->OpenDitFile(dir.file("missing.dit")));
    EXPECT_EQ(gLastError.get(), "File not Exists !");
    EXPECT_TRUE(shown.empty());
}

// The B line box that opening a file into the B line ticks shows the line
// at once, also when the file is then refused.
TEST_F(SysDistViewTest, OpeningIntoTheBLineShowsItEvenWhenTheFileIsRefused) {
    LoadA();
    w->bbSetToBaseClick();
    w->cbShowAline->click();
    const QImage bOnly = w->magImage();
    w->cbShowBline->click();
    ASSERT_NE(w->magImage(), bOnly);
    TParaForm_F::showModal = [](TParaForm_F& f, int) {
        f.rgDistLoadOpt->setItemIndex(1);
        return static_cast<int>(PDLG_OK);
    };
    { std::ofstream(dir.file("bad.dit"), std::ios::binary) << std::string(200, '\x31'); }
    EXPECT_FALSE(w->OpenDitFile(dir.file("bad.dit")));
    EXPECT_TRUE(w->cbShowBline->isChecked());
    EXPECT_EQ(w->magImage(), bOnly);
}

// A slot the analysis kept no resonance in (frequency 0) reads "-", as one
// below -15 dB does; only a kept one shows its frequency and level.
TEST_F(SysDistViewTest, ResonanceLabelsShowOnlyKeptResonances) {
    LoadA();
    BODE_DS set = w->bode_a;
    set.nLineId = 1;
    set.dResFrq = {312.5, 900.0, 0.0};
    set.dResMag = {-2.7, -20.0, 0.0};
    w->ShowBodeInfo(set);
    EXPECT_EQ(w->stMaxMag[0]->text(), "312");
    EXPECT_EQ(w->stDB[0]->text(), "dB=-2");
    for (std::size_t r : {1u, 2u}) {
        EXPECT_EQ(w->stMaxMag[r]->text(), "-") << r;
        EXPECT_EQ(w->stDB[r]->text(), "dB=-") << r;
    }
}

}  // namespace
}  // namespace kivo
