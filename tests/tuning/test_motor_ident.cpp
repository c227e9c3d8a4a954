// The motor electrical identification: its rules as tables, and the whole
// chain against the simulated R7 with a window that hands it captures made
// from a motor of known R, L and KE (the drive side from the drive's write log).
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>

#include "params/ParaJobTest.h"
#include "tuning/MotorIdent.h"
#include "shell/IniSettings.h"

namespace kivo {
namespace {

TEST(MotorIdentRules, RunCodesSpectrumLinesAndKeLevels) {
    for (int r = 200, k = 0; r <= 1000; r += 100, ++k) {
        SCOPED_TRACE(r);
        EXPECT_EQ(IdentIcmdOfRun(r), 105 + 5 * k);
        EXPECT_EQ(IdentIcmdOfRun(r) * 10, 1050 + 50 * k);  // nBaseV
    }
    struct Offset {
        double avg3;
        int run;
        bool repeats;
    };
    const Offset offsets[] = {{1050, 100, true},   {1049, 100, false}, {950, 101, true},
                              {951.5, 100, false}, {1050, 102, false}, {1300, 102, false}};
    for (const Offset& o : offsets) {
        SCOPED_TRACE(o.avg3);
        EXPECT_EQ(IdentRepeatsRun(o.avg3, o.run), o.repeats);
    }
    const int lines[] = {281, 307, 332, 358, 383, 409, 434, 460, 486, 511};
    for (int m = 0; m < 10; ++m) EXPECT_EQ(IdentSpectrumLine(550 + 50 * m, 2048), lines[m]) << m;
    EXPECT_EQ(IdentSpectrumLine(550, 1), -1);
    for (int d = 0; d < 10; ++d) {
        SCOPED_TRACE(d);
        EXPECT_DOUBLE_EQ(IdentKeTarget(3000, d), 30000 - 3000 * d);
        EXPECT_NEAR(IdentKeThreshold(3000, d), 900 - 90 * d, 1e-9);
    }
}

TEST(MotorIdentRules, ResistancePointAveragesItsWindowAndKeNeedsItsSteadyPart) {
    std::vector<std::int32_t> ch1(2000, 1000), ch2(2000), ch3(2000);
    for (int i = 0; i < 2000; ++i) ch2[static_cast<std::size_t>(i)] = ch3[static_cast<std::size_t>(i)] = i;
    IDENT_R_POINT p = IdentResistancePoint(ch1, ch2, ch3, 1000);  // match at sample 0: samples 1599 .. 1998
    ASSERT_TRUE(p.enough);
    EXPECT_EQ(p.m, 0);
    EXPECT_EQ(p.sum2, 400LL * (1599 + 1998) / 2);
    EXPECT_EQ(p.avg3, 1798);
    ch1[0] = ch1[1] = 999;  // the match moves to 2: one sample short
    p = IdentResistancePoint(ch1, ch2, ch3, 1000);
    EXPECT_TRUE(p.found);
    EXPECT_FALSE(p.enough);
    EXPECT_FALSE(IdentResistancePoint(ch1, ch2, ch3, 1234).found);

    double slope = 0;
    const double x[3] = {1, 2, 3}, y[3] = {2.1, 4.1, 6.1}, same[3] = {2, 2, 2};
    ASSERT_TRUE(IdentFitSlope(x, y, 3, slope));
    EXPECT_NEAR(slope, 2.0, 1e-12);
    EXPECT_FALSE(IdentFitSlope(same, y, 3, slope));

    // A run that never settles gives no KE.
    std::vector<std::int32_t> speed(1000, 5000), v(1000, 0), c(1000, 0);
    double ke = 0;
    EXPECT_FALSE(IdentKeOfRun(speed, v, c, 30000, 900, 2.0, ke));
}

TEST(MotorIdentRules, TheKeStopRuleArmsAbove100AndOnlyRun302HasATimeLimit) {
    CMotorIdent k(MOTOR_IDENT_HOST{});
    k.nIcmd = 310;
    EXPECT_FALSE(k.KeStopRule(5));  // not armed: standstill before the run does not end it
    EXPECT_FALSE(k.KeStopRule(101));
    EXPECT_TRUE(k.bKEArmed);
    EXPECT_FALSE(k.KeStopRule(50));
    EXPECT_TRUE(k.KeStopRule(-9));
    k.bKEArmed = false;
    k.KETimeOut.Start(0);
    EXPECT_FALSE(k.KeStopRule(50));
    k.nIcmd = 302;
    EXPECT_TRUE(k.KeStopRule(50));
}

// A motor of known constants, as the drive's streamed signals show it (its
// voltage, 2^-21 V a count, must stay within 32 bits).
struct MOTOR {
    double R = 2.0, L = 0.005, KE = 0.03;
    int h3_11 = 1000, rated = 3000;
};

constexpr std::uint16_t kModeA = 0x0A0A, kModeB = 0x0B0B;

class MotorIdentTest : public test::ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        IniSettings()->WriteString("DriveAccess", kIdentModeAKey, "0x0A0A");
        IniSettings()->WriteString("DriveAccess", kIdentModeBKey, "0x0B0B");
        StartDrive(4);
        sim::SimConfig c = drive->Config();
        c.motor.on = true;
        c.motor.electric = true;
        c.motor.p501Word = kModeB;
        drive->SetConfig(c);
        drive->ClearWriteLog();
        MOTOR_IDENT_HOST h;
        h.run = [this] { Run(); };
        h.setChannels = [this](int ch) { channels.push_back(ch); };
        h.stopCondition = [this](bool on, int) { stopOn = on; };
        h.samples = [this](int ch) { return Samples(ch); };
        h.spectrum = [this](const std::vector<float>&, const std::vector<float>&, std::vector<double>& i,
                            std::vector<double>& v) { return Spectrum(i, v); };
        h.after = [this](int, std::function<void()> next) { pending.push_back(std::move(next)); };
        h.memo = [this](const std::string& l) { memo.push_back(l); };
        h.clearMemo = [this] { memo.clear(); };
        ident = std::make_unique<CMotorIdent>(h);
    }
    void TearDown() override {
        ident.reset();
        ParaJobTest::TearDown();
    }

    // The window's Run: a capture starts or stops; a resistance capture ends
    // by its stop condition, a KE capture by the stop rule.
    void Run() {
        capturing = !capturing;
        ++runs;
        if (!capturing) return;
        const int stage = ident->nIcmd / 100;
        if (stage == 1 && stopOn)
            pending.push_back([this] {
                capturing = false;
                ident->CaptureEndedByStopCondition();
            });
        if (stage == 3)
            pending.push_back([this] {
                capturing = false;
                ident->CaptureStoppedForKe();
            });
    }
    void Drain(int limit = 500) {
        for (int i = 0; i < limit && !pending.empty(); ++i) {
            auto next = std::move(pending.front());
            pending.pop_front();
            next();
        }
    }
    std::vector<std::int32_t> Samples(int ch) {
        const int stage = ident->nIcmd / 100;
        if (stage == 1) {  // a resistance step: steady torque command, current and voltage
            const double current = m.zeroCurrent ? 0 : ident->nIcmd * 10;
            const double amps = current * m.motor.h3_11 * 1.73205e-5;
            const double volts = m.motor.R * amps;
            const std::int32_t v[3] = {ident->nBaseV,
                                       static_cast<std::int32_t>(std::lround(volts / 4.76837158203125e-07)),
                                       static_cast<std::int32_t>(current)};
            return std::vector<std::int32_t>(m.shortCapture ? 1500 : 2400, v[ch]);
        }
        if (stage == 3) {  // a KE run: up to its speed, steady, back to standstill
            const int d = ident->nIcmd % 10;
            const double target = ident->nRatedSpeed * 10.0 * (1 - 0.1 * d);
            const double iAvg = 50;
            const double volts = m.motor.KE * target * 0.1 * 1.7321 + iAvg * m.motor.R * 1.7321;
            std::vector<std::int32_t> out;
            for (int k = 0; k < 1000; ++k) {
                const double s = k < 100 ? target * k / 100 : k < 800 ? target : 0;
                out.push_back(static_cast<std::int32_t>(ch == 0   ? s
                                                        : ch == 1 ? (k < 800 ? volts / 4.76837158203125e-07 : 0)
                                                                  : iAvg));
            }
            return out;
        }
        return std::vector<std::int32_t>(4096, 0);  // the inductance capture: the window's spectrum stands for it
    }
    bool Spectrum(std::vector<double>& i, std::vector<double>& v) {
        i.assign(static_cast<std::size_t>(m.lines), 1.0);
        v.assign(static_cast<std::size_t>(m.lines), 0.0);
        for (int k = 0; k < 10; ++k) {
            const double f = 550 + 50 * k;
            const int line = IdentSpectrumLine(f, m.lines);
            if (line >= 0 && line < m.lines) v[static_cast<std::size_t>(line)] = m.motor.L * 8 * M_PI * f;
        }
        return true;
    }
    std::vector<std::uint16_t> WritesTo(std::uint16_t reg) const {
        std::vector<std::uint16_t> out;
        for (const auto& w : drive->WriteLog())
            if (w.addr == reg) out.push_back(w.value);
        return out;
    }
    bool Memo(const std::string& start) const {
        for (const auto& l : memo)
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }

    struct {
        MOTOR motor;
        int lines = 2048;
        bool zeroCurrent = false, shortCapture = false;
    } m;
    std::unique_ptr<CMotorIdent> ident;
    std::deque<std::function<void()>> pending;
    std::vector<std::string> memo;
    std::vector<int> channels;
    bool capturing = false, stopOn = false;
    int runs = 0;
};

TEST_F(MotorIdentTest, TheChainFindsRLAndKeAndProgramsTheCurrentLoop) {
    ASSERT_TRUE(ident->Start());
    Drain();
    EXPECT_FALSE(ident->bIdentActive);
    ASSERT_TRUE(Memo("Run KE over! KE=")) << (memo.empty() ? "" : memo.back());
    EXPECT_NEAR(ident->dR, m.motor.R, 0.05 * m.motor.R);
    EXPECT_NEAR(ident->dL, m.motor.L, 0.05 * m.motor.L);
    EXPECT_NEAR(ident->dKE, m.motor.KE, 0.05 * m.motor.KE);
    EXPECT_EQ(ident->nKECount, 20);
    // Run 100 opens the drive in this order.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> head = {{0x023C, 5},
                                                                       {0x0210, test::kWord1},
                                                                       {0x0210, test::kWord2},
                                                                       {0x0210, kModeA},
                                                                       {0xFF12, 17},
                                                                       {0xFF14, 37},
                                                                       {0xFE22, 8},
                                                                       {0x0210, kModeB},
                                                                       {0x0502, 0},
                                                                       {0x0102, 5},
                                                                       {0x0502, 1},
                                                                       {0x0214, 1},
                                                                       {0x0118, 100},
                                                                       {0x0216, 22}};
    const auto log = drive->WriteLog();
    ASSERT_GE(log.size(), head.size());
    for (std::size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(log[i].addr, head[i].first) << i;
        EXPECT_EQ(log[i].value, head[i].second) << i;
    }
    // The gains of the fit: H3-09 = trunc(L * 2 pi 7000), H3-10 = trunc(R / L).
    EXPECT_EQ(WritesTo(0xFF12),
              (std::vector<std::uint16_t>{17, static_cast<std::uint16_t>(std::trunc(ident->dL * 43982.2971502571))}));
    EXPECT_EQ(WritesTo(0xFF14),
              (std::vector<std::uint16_t>{37, static_cast<std::uint16_t>(std::trunc(ident->dR / ident->dL))}));
    EXPECT_EQ(WritesTo(0x0118), (std::vector<std::uint16_t>{100, 105, 110, 115, 120, 125, 130, 135, 140, 145}));
    EXPECT_EQ(WritesTo(0xFE38), (std::vector<std::uint16_t>{3684, 100, 3684, 100}));
    EXPECT_EQ(WritesTo(0x0578).front(), 30000);
    EXPECT_EQ(WritesTo(0x0578).back(), 3000);
}

TEST_F(MotorIdentTest, DataWithoutAResultEndTheRunWithNoGainWritten) {
    struct Case {
        const char* name;
        bool zeroCurrent, shortCapture;
        int lines;
        const char* line;
    };
    const Case cases[] = {
        {"no current: the fit has no denominator", true, false, 2048, "Error(2)!!!!!!!!"},
        {"a short capture ends the identification", false, true, 2048, "Data No not enough 400"},
        {"a spectrum of one line", false, false, 1, "Error(3)!!!!!!!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.zeroCurrent = c.zeroCurrent;
        m.shortCapture = c.shortCapture;
        m.lines = c.lines;
        drive->ClearWriteLog();
        pending.clear();
        capturing = false;
        ASSERT_TRUE(ident->Start());
        Drain();
        EXPECT_TRUE(Memo(c.line));
        EXPECT_FALSE(ident->bIdentActive);
        EXPECT_FALSE(ident->gainsWritten);
        for (std::uint16_t v : WritesTo(0xFF12)) EXPECT_TRUE(v == 17 || v == 56 || v == 155) << v;  // no fitted gain
        // A capture that ends later does not take the identification up again.
        const std::size_t writes = drive->WriteLog().size();
        ident->CaptureEndedByStopCondition();
        EXPECT_EQ(drive->WriteLog().size(), writes);
    }
}

TEST_F(MotorIdentTest, UnsetModeWordsWriteNothingAndStopEndsTheWaits) {
    IniSettings()->WriteString("DriveAccess", kIdentModeBKey, "");
    EXPECT_FALSE(ident->Start());
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_FALSE(ident->bIdentActive);

    IniSettings()->WriteString("DriveAccess", kIdentModeBKey, "0x0B0B");
    ASSERT_TRUE(ident->Start());
    // Run 101 waits 500 ms before its capture; the user stops meanwhile.
    ident->IdentRunStep(101);
    ident->Cancel();
    const std::size_t writes = drive->WriteLog().size();
    const int before = runs;
    EXPECT_FALSE(ident->bIdentActive);
    Drain();
    EXPECT_EQ(runs, before);
    EXPECT_EQ(drive->WriteLog().size(), writes);
}

}  // namespace
}  // namespace kivo
