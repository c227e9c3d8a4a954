// The capture/compare window under the offscreen platform against the
// simulated R7: the fixture shared by the window's test sources.
#pragma once

#include <gtest/gtest.h>

#include <QTableWidget>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "motion/ui/CapCmp.h"
#include "params/ParaJobTest.h"
#include "shell/Routines.h"
#include "shell/ui/Captions.h"

namespace kivo::test {

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CapCmpTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        w = std::make_unique<TCapCmp_F>();
        w->askYesNo = [this](const std::string& t, const std::string&) {
            asked.push_back(t);
            return answer;
        };
        w->askFileName = [this](bool) { return fileName; };
    }
    void TearDown() override {
        w.reset();
        SetShowMsgHandler(nullptr);
        ParaJobTest::TearDown();
    }
    // `tune` may change the drive's settings before it starts.
    void Start(int series = 4, const std::function<void(sim::SimConfig&)>& tune = {}) {
        StartDrive(series, sim::Framing::RTU, 1003, tune);
        sim::SimConfig c = drive->Config();
        c.camArray = series == 4 ? 800 : 0;
        drive->SetConfig(c);
        std::vector<std::int32_t> a(800);
        for (int i = 0; i < 800; ++i) a[static_cast<std::size_t>(i)] = i * 11 - 4000;
        if (series == 4) drive->SetDataArray(a);
        drive->ClearWriteLog();
    }
    void SetPair(std::uint16_t reg, std::int32_t v) {
        drive->SetReg(reg, static_cast<std::uint16_t>(v & 0xFFFF));
        drive->SetReg(static_cast<std::uint16_t>(reg + 1),
                      static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16));
    }
    std::int32_t Pair(std::uint16_t reg) {
        return static_cast<std::int32_t>(
            drive->Reg(reg) | static_cast<std::uint32_t>(drive->Reg(static_cast<std::uint16_t>(reg + 1))) << 16);
    }
    std::string Cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? S(g->item(r, c)->text()) : "<none>"; }
    std::unique_ptr<TCapCmp_F> w;
    std::vector<std::string> shown, asked;
    bool answer = true;
    std::string fileName;
};

}  // namespace kivo::test
