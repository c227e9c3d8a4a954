// Scope windows made for a test, one drive family at a time, with the
// messages they show collected; the windows go when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>

#include <string>
#include <vector>

#include "scope/ui/ScopeALL.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/TextsFixture.h"

namespace kivo::test {

class ScopeWindowsTest : public TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        Open();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        for (auto& x : windows) delete x.data();
        gDevice.Clear();
        SetShowMsgHandler(nullptr);
        TextsTest::TearDown();
    }
    // A window for a drive of `series` (and `subtype`) of family 3.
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

}  // namespace kivo::test
