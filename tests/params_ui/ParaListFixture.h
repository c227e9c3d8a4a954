// The parameter list window under the offscreen platform against the
// simulated drive: the fixture shared by the list's test sources.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "params/ParaJobTest.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaList.h"
#include "params_ui/ParaListRules.h"
#include "shell/MainState.h"
#include "shell/Routines.h"

namespace kivo::test {

inline constexpr const char* kBusy = "Parameter Operation is running! \n\nPlease wait a whie and try it again!";

class ParaListTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        TParaList_F::askYesNo = [this](const std::string& t, const std::string&) {
            asked.push_back(t);
            return answer;
        };
        TParaList_F::askFileName = [this](QWidget*, bool, const std::string&, const std::string&) { return fileName; };
        TParaList_F::openHelp = [this](const std::string& f, const std::string& t, std::string*) {
            help.push_back(f + "::" + t);
            return true;
        };
        for (auto& f : gFormOpen) f = 0;
        gGainPanelOn = 0;
        gParaListMask = 0;
        gParaListAutoRead = 0;
        // The multi-page dialog answers through onPage (Cancel without one).
        TParaForm_F::showModal = [this](TParaForm_F& f, int code) {
            pages.push_back(code);
            return onPage ? onPage(f, code) : static_cast<int>(PDLG_CANCEL);
        };
    }
    void TearDown() override {
        w.reset();
        w2.reset();
        delete ParaForm_F;
        TParaForm_F::showModal = nullptr;
        SetShowMsgHandler(nullptr);
        for (auto& f : gFormOpen) f = 0;
        gGainPanelOn = 0;
        gDevice.Clear();
        ParaJobTest::TearDown();
    }
    // Handles the window's events until `done` or 60 s.
    bool Pump(const std::function<bool()>& done, int seconds = 60) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < seconds * 1000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    // Runs `start` and waits for the job's (201) and an idle worker.
    void RunJob(TParaList_F& form, const std::function<void()>& start) {
        const int ends = form.JobEnds;
        start();
        ASSERT_TRUE(Pump([&] { return form.JobEnds > ends && thread->Suspended(); })) << "no end of job";
    }
    // A window holding the drive's definitions (job 1 or 4) and values (job 2).
    void LoadFromDrive(int series, const std::function<void()>& prepare = {}) {
        StartDrive(series);
        if (prepare) prepare();
        gDevice = DeviceID{3, static_cast<std::int16_t>(series), 0, 1003, 0, 0};
        w = std::make_unique<TParaList_F>(thread.get());
        RunJob(*w, [&] { w->StartConfigLoad(); });
        ASSERT_GT(w->PageCount, 0) << gLastError.get();
        RunJob(*w, [&] {
            ASSERT_TRUE(w->PrepareThread());
            w->StartJob(PJOB_READ_ALL);
        });
        shown.clear();  // an R7 drive without a password says so after every load
    }
    // Grid row and record of parameter P<g>-<index> (g: group array index).
    CPara_Info* Rec(TParaList_F& f, int g, int index, int* row = nullptr) {
        int pos = -1;
        if (!CParaThread::Find_Para_Index(nullptr, &f.ParaMain, g, index, pos)) return nullptr;
        if (row) *row = pos;
        return f.ParaMain.GetPara(g, pos);
    }
    QString Cell(TParaList_F& f, int g, int row, int col) { return TParaList_F::CellText(f.GroupGrid[g], row, col); }
    // The drive's registers of a parameter as the parameter's raw value.
    std::uint32_t DriveRaw(const PARA_CLASS& set, const CPara_Info& rec) {
        const std::uint16_t a = ParaWriteAddress(set, rec);
        const std::uint32_t lo = drive->Reg(a);
        if (!set.Is32BitSet()) return lo;
        const std::uint32_t v = lo | static_cast<std::uint32_t>(drive->Reg(static_cast<std::uint16_t>(a + 1))) << 16;
        return rec.Is32Bit() ? v : v & 0xFFFF;
    }
    std::uint32_t Raw(const PARA_CLASS& set, const CPara_Info& rec) {
        const auto v = static_cast<std::uint32_t>(rec.GetValue());
        return set.Is32BitSet() && rec.Is32Bit() ? v : v & 0xFFFF;
    }
    // Opens the editor on the value cell of P<g>-<index> and types `text`.
    void Type(int g, int index, const std::string& text) {
        int row = -1;
        ASSERT_NE(Rec(*w, g, index, &row), nullptr);
        w->pgctlPara->setCurrentIndex(g);
        w->SelectCell(w->GroupGrid[g], TParaList_F::kColValue, row);
        ASSERT_FALSE(w->InputEd->isHidden());
        w->InputEd->setText(QString::fromStdString(text));
        w->InputEd->setModified(true);
    }

    // Writes `value` into the value column of parameter `name` ("P1 - 34")
    // of a saved text file.
    void PutTextValue(const std::string& file, const std::string& name, const std::string& value) {
        std::string text;
        {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        ASSERT_LE(value.size(), 12u);
        // The name, a blank, the 10-character code and a blank, then the value's 12 characters.
        text.replace(at + name.size() + 12, 12, std::string(12 - value.size(), ' ') + value);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    std::unique_ptr<TParaList_F> w, w2;
    std::vector<std::string> shown, asked, help;
    bool answer = false;
    std::string fileName;
    std::vector<int> pages;                        // dialog pages opened, in order
    std::function<int(TParaForm_F&, int)> onPage;  // the user's answer on a page
};

}  // namespace kivo::test
