// The PR path editor under the offscreen platform with the parameter worker
// and the simulated R7: the fixture shared by the editor's test sources.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "motion/PrSetFixture.h"
#include "motion/ui/CategoryList.h"
#include "motion/ui/PrMode.h"
#include "params_ui/ParaListFixture.h"
#include "shell/DevFlags.h"

namespace kivo::test {

class PrModeTest : public ParaListTest {
protected:
    void SetUp() override {
        ParaListTest::SetUp();
        gCfgFromDB = 0;
        TPrMode_F::askYesNo = [this](const std::string& t) {
            asked.push_back(t);
            return answer;
        };
        TPrMode_F::askFileName = [this](QWidget*, bool, const std::string&) { return fileName; };
        TPrMode_F::openParaDlg = nullptr;
    }
    void TearDown() override {
        pr.reset();
        TPrMode_F::askYesNo = nullptr;
        TPrMode_F::askFileName = nullptr;
        TPrMode_F::openParaDlg = nullptr;
        unsetenv("LC_NUMERIC");
        unsetenv("LOCPATH");
        ParaListTest::TearDown();
    }
    // A window holding an R7 set with the path tables, the first path shown.
    void OpenLoaded() {
        pr = std::make_unique<TPrMode_F>(thread.get());
        ASSERT_FALSE(pr->Refused());
        Pump([&] { return thread->Suspended(); });
        BuildR7Set(pr->paraPr);
        pr->bParaLoaded = true;
        pr->nDataState = 101;
        pr->FormActivate();
        // As a completed read leaves them: every page shows the set.
        pr->bFilling = true;
        pr->ShowADSDPars();
        pr->ShowGlobalPars();
        pr->ShowHomingPars();
        pr->bFilling = false;
        pr->cbMain->setSelected(3, 0);
    }
    // The R7 definitions of `firmware` in the definition store.
    void StoreR7(std::int32_t firmware = kPrFirmware) {
        PARA_CLASS s;
        BuildR7Set(s, firmware);
        WaitIdle();
        thread->PrimarySet = &s;
        ASSERT_TRUE(thread->Store_Config()) << gLastError.get();
        thread->PrimarySet = nullptr;
    }
    // Handles events until the window's request has ended and the worker is idle.
    bool PumpRequest(int seconds = 60) {
        return Pump([&] { return pr->bJobDone && thread->Suspended() && !pr->Timer1.isActive(); }, seconds);
    }
    std::pair<std::uint32_t, std::int32_t> Words(int n) {
        std::uint32_t d = 0;
        std::int32_t a = 0;
        PrPathWords(pr->paraPr, n, d, a);
        return {d, a};
    }
    void SetWords(int n, std::uint32_t pdef, std::int32_t pdat, bool mark = false) {
        const PR_PARAM p = PrPathParam(n);
        PrRecord(pr->paraPr, p.group, p.index)->SetValue(static_cast<std::int32_t>(pdef));
        PrRecord(pr->paraPr, p.group, p.index + 1)->SetValue(pdat);
        PrRecord(pr->paraPr, p.group, p.index)->bModified = mark;
        PrRecord(pr->paraPr, p.group, p.index + 1)->bModified = mark;
    }
    bool Marked(int n) {
        const PR_PARAM p = PrPathParam(n);
        return PrRecord(pr->paraPr, p.group, p.index)->bModified &&
               PrRecord(pr->paraPr, p.group, p.index + 1)->bModified;
    }
    bool UseDecimalComma() {
        const std::string loc = dir.file("loc");
        std::filesystem::create_directories(loc);
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + loc + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(loc + "/de_DE.UTF-8")) return false;
        setenv("LOCPATH", loc.c_str(), 1);
        setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
        return LocaleDecimalSep() == ',';
    }
    std::unique_ptr<TPrMode_F> pr;
};

}  // namespace kivo::test
