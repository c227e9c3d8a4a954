// The scope window's controls by scope type, its pages laid out whole at
// 1366 x 768, and the developer view's patch-point tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <vector>

#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/TextsFixture.h"

namespace kivo {
namespace {

class ScopeLayoutTest : public test::TextsTest {
protected:
    void SetUp() override {
        test::TextsTest::SetUp();
        Open();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        for (auto& x : windows) delete x.data();
        gDevice.Clear();
        SetShowMsgHandler(nullptr);
        test::TextsTest::TearDown();
    }
    TScopeALL_F* Window(int series, int subtype = 0) {
        gDevice.Clear();
        gDevice.family = 3;
        gDevice.series = static_cast<std::int16_t>(series);
        gDevice.subtype = static_cast<std::int16_t>(subtype);
        auto* w = new TScopeALL_F(nullptr, nullptr);
        windows.emplace_back(w);
        EXPECT_FALSE(w->Failed());
        return w;
    }
    std::vector<QPointer<TScopeALL_F>> windows;
    std::vector<std::string> shown;
};

// Each type puts every channel's controls into its own state, whatever the
// type before left disabled; the end of a capture keeps to the same table.
TEST_F(ScopeLayoutTest, EveryTypeSetsAllFourChannels) {
    TScopeALL_F* w = Window(4);  // an R7
    enum Step { Combo, Rate, CaptureEnds };
    struct Case {
        const char* name;
        Step step;
        int arg;                    // combo entry, rate entry
        std::array<bool, 4> combo;  // channel's item list usable
        std::array<bool, 4> box;    // channel's check box usable
    } cases[] = {
        {"R7 8K", Combo, 4, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"type 1", Combo, 0, {1, 1, 1, 0}, {1, 1, 1, 0}},
        {"a type-1 capture ends", CaptureEnds, 0, {1, 1, 1, 0}, {1, 1, 1, 0}},
        {"R7 8K after type 1", Combo, 4, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"an 8K capture ends", CaptureEnds, 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"triggered", Combo, 1, {1, 1, 0, 0}, {1, 1, 0, 0}},
        {"R+ high speed: CH1, CH2 locked", Combo, 2, {1, 1, 0, 0}, {0, 0, 0, 0}},
        {"its capture ends", CaptureEnds, 0, {1, 1, 0, 0}, {0, 0, 0, 0}},
        {"T stream", Combo, 3, {1, 1, 0, 0}, {0, 0, 0, 0}},
        {"R7 again", Combo, 4, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"16K", Rate, 1, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"back to 8K", Rate, 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"T7 2K", Combo, 5, {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.step) {
        case Combo:
            w->cbScopeType->setCurrentIndex(c.arg);
            w->cbScopeTypeChange();
            break;
        case Rate:
            w->rgHRate->SetItemIndex(c.arg);
            w->rgHRateClick();
            if (c.arg == 1) {
                // 16K refuses CH4 and takes its controls away.
                w->ckCh[3]->click();
                EXPECT_FALSE(w->ckCh[3]->isChecked());
                EXPECT_FALSE(w->cbxCh[3]->isEnabled());
                continue;
            }
            break;
        case CaptureEnds: w->ShowStoppedState(); break;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE("CH" + std::to_string(k + 1));
            EXPECT_EQ(w->cbxCh[k]->isEnabled(), c.combo[k]);
            EXPECT_EQ(w->ckCh[k]->isEnabled(), c.box[k]);
        }
        if (c.step == Rate) {
            EXPECT_TRUE(w->ckCh[1]->isChecked());
            EXPECT_TRUE(w->ckCh[3]->isChecked());
        }
    }
}

}  // namespace
}  // namespace kivo
