// The scope window's side of the motor electrical identification: its
// hidden start button, the channel set-ups of the steps, the stop
// condition, the captured samples, the spectrum of the inductance step,
// and the two ends of a capture the identification waits for (the stop
// condition during the resistance steps, the KE stop rule on the speed).
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "scope/ScopeDraw.h"
#include "scope/ScopeThread_KIVO.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeFFT.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/Captions.h"
#include "tuning/MotorIdent.h"

namespace kivo {

namespace {

// One channel of a step's set-up: the row of the base or extended list.
struct IDENT_ROW {
    int ch;
    bool ext;
    int row;
    bool b32;
};

const std::vector<IDENT_ROW>& IdentRows(int set) {
    static const std::vector<IDENT_ROW> r = {{0, false, 9, false}, {1, true, 8, true}, {2, false, 10, false}};
    static const std::vector<IDENT_ROW> l = {{0, true, 2, true}, {1, true, 8, true}};
    static const std::vector<IDENT_ROW> ke = {{0, false, 6, false}, {1, true, 8, true}, {2, false, 11, false}};
    return set == IDENT_CH_L ? l : set == IDENT_CH_KE ? ke : r;
}

}  // namespace

void TScopeALL_F::SetupIdent() {
    ToolButton15 = new QToolButton(this);
    ToolButton15->setObjectName("ToolButton15");
    ToolButton15->hide();  // nothing shows it
    connect(ToolButton15, &QToolButton::clicked, this, [this] { ToolButton15Click(); });
    MOTOR_IDENT_HOST h;
    h.run = [this] {
        m_identRun = true;
        bbRunClick();
        m_identRun = false;
    };
    h.setChannels = [this](int set) { IdentSetChannels(set); };
    h.stopCondition = [this](bool on, int value) {
        cbEnableStopMode->setChecked(on);
        EnableStopControls();
        if (!on) return;
        rdgpChannel->SetItemIndex(0);
        rdgpOperation->SetItemIndex(1);  // "="
        edValue->setText(QString::number(value));
        edLastingTime->setText("300");
    };
    h.samples = [this](int ch) {
        std::vector<std::int32_t> out;
        if (ch < 0 || ch > 3) return out;
        CQueue_Short& q = Que[static_cast<std::size_t>(ch)];
        const std::int32_t n = q.Count();
        out.reserve(static_cast<std::size_t>(n));
        if (n > 0) out.push_back(q.SeekFromOldest(0));
        for (std::int32_t i = 1; i < n; ++i) out.push_back(q.SeekFromOldest(i));
        return out;
    };
    h.spectrum = [this](const std::vector<float>& i, const std::vector<float>& v, std::vector<double>& mi,
                        std::vector<double>& mv) { return IdentSpectrum(i, v, mi, mv); };
    h.after = [this](int ms, std::function<void()> next) { QTimer::singleShot(ms, this, std::move(next)); };
    h.memo = [this](const std::string& line) { Memo1->appendPlainText(Q(line)); };
    h.clearMemo = [this] { Memo1->clear(); };
    Ident = std::make_shared<CMotorIdent>(std::move(h));
}

void TScopeALL_F::ToolButton15Click() {
    // Not while a capture runs: the identification starts its own.
    if (!Ident || gScopeRunning.load() == 1) return;
    PageControl2->setTabVisible(PageControl2->indexOf(tbMsg), true);
    PageControl2->setCurrentIndex(0);
    if (!Ident->Start() && !Ident->bIdentActive) ShowMsg(gLastError.get());
}

void TScopeALL_F::IdentSetChannels(int set) {
    ReadControls();
    for (const IDENT_ROW& r : IdentRows(set)) {
        const std::size_t k = static_cast<std::size_t>(r.ch);
        const std::vector<CMonItem>& table = r.ext ? gScopeItemsR7Ext : gScopeItemsR7;
        if (r.row >= static_cast<int>(table.size())) continue;
        SCOPE_CH_CONTROLS& c = Controls[k];
        c.adrChecked = false;
        SetChComobBoxItems(r.ch, r.b32, false, ScpInf.nScopeType, r.ext, table[static_cast<std::size_t>(r.row)].nIdx, c,
                           Ch[k]);
        c.showChecked = c.showEnabled = c.comboEnabled = c.b32Enabled = c.adrEnabled = true;
        Ch[k].bUsed = 1;
        if (r.ch < 2) Pair32Bit(r.ch, Controls);
    }
    ApplyControls();
    for (std::size_t k = 0; k < 4; ++k) Ch[k].bUsed = Ch[k].bUsed || Controls[k].showChecked ? 1 : 0;
}

bool TScopeALL_F::IdentSpectrum(const std::vector<float>& i, const std::vector<float>& v, std::vector<double>& mi,
                                std::vector<double>& mv) {
    if (!SpectrumWindow || i.empty() || v.size() < i.size()) return false;
    CSCP_CHITEM_II* items[2] = {&Ch[0], &Ch[1]};
    for (CSCP_CHITEM_II* c : items) {
        c->start = 0;
        c->end = static_cast<std::int32_t>(i.size());
        c->nFFTStart = 0;
        c->nFFTEnd = static_cast<std::int32_t>(i.size());
    }
    SpectrumWindow->SetChannels(2, items);
    SpectrumWindow->pScpInf = &ScpInf;
    float** in = nullptr;
    if (!SpectrumWindow->PrepareBuffers(&in, static_cast<int>(i.size()))) return false;
    std::copy(i.begin(), i.end(), in[0]);
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i.size()), in[1]);
    SpectrumWindow->ShowSpectrum(SpectrumModal);
    SpectrumWindow->close();
    const CScopeSpectrum& s = SpectrumWindow->Spectrum();
    const long lines = s.HalfSize();
    mi.assign(s.Magnitudes(0), s.Magnitudes(0) + lines);
    mv.assign(s.Magnitudes(1), s.Magnitudes(1) + lines);
    return true;
}

void TScopeALL_F::IdentRunStopped() {
    if (!Ident) return;
    // Every stop through Run clears the flag (the KE set-up sets it again); the
    // user's Stop also ends what the identification still waits for.
    if (m_identRun)
        Ident->bIdentActive = false;
    else
        Ident->Cancel();
}

void TScopeALL_F::IdentStopConditionEnded() {
    if (!Ident || !Ident->bIdentActive || Ident->nIcmd / 100 != 1) return;
    // After the stopped state is shown, from the event loop.
    const std::weak_ptr<CMotorIdent> ident = Ident;
    QTimer::singleShot(0, this, [ident] {
        if (auto k = ident.lock()) k->CaptureEndedByStopCondition();
    });
}

bool TScopeALL_F::IdentNewSamples(std::int32_t count) {
    if (!Ident || !Ident->bIdentActive || Ident->nIcmd / 100 != 3) return false;
    const CQueue_Short& q = Que[0];
    const std::int32_t n = std::min(count, q.Count());
    const std::int32_t cap = q.Capacity();
    bool stop = false;
    for (std::int32_t k = n - 1; k >= 0 && !stop; --k) {
        std::int64_t s = static_cast<std::int64_t>(q.WriteIndex()) - 1 - k;
        s = ((s % cap) + cap) % cap;
        stop = Ident->KeStopRule(q.ValueAt(static_cast<std::int32_t>(s)));
    }
    if (!stop) return false;
    tmrMON_H->stop();
    if (IsStreamScopeType(ScpInf.nScopeType)) {
        RunStop(true);  // the identification's next step writes the drive at once
    } else {
        if (m_thread) {
            m_thread->nState = SCPT_IDLE;
            m_thread->bStopReq = 1;
        }
        gScopeRunning = 0;
        bbRun->setText("Run");
        SetStateColour(0x808000);
    }
    const std::weak_ptr<CMotorIdent> ident = Ident;
    QTimer::singleShot(50, this, [ident] {
        if (auto k = ident.lock()) k->CaptureStoppedForKe();
    });
    return true;
}

}  // namespace kivo
