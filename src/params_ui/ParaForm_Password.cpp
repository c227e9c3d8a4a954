// Page 110 of the multi-page dialog: the password protection of a KIVO-R7
// drive (P5-05 state, P5-94 protection level, P5-95/P5-96 passwords, P5-97
// command and status). The entered password is written to the drive only:
// it is never put into a message, the last-error text or a log.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "link/DeviceID.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaSetRules.h"
#include "shell/Globals.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"

namespace kivo {

namespace {

constexpr const char* kSection = "ParaForm_F";
constexpr std::uint16_t kP000 = 0x0000, kP505 = 0x050A, kP594 = 0x05BC, kP595 = 0x05BE, kP596 = 0x05C0, kP597 = 0x05C2;
constexpr int kMinPw = 1, kMaxPw = 16777215;

std::string Msg(int id, const std::string& def) { return GetFormMsg(kSection, id, def); }

// A failure whose text is already for the user (no password in it).
struct PwFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::shared_ptr<BASE_COMM> Comm() {
    auto c = GetComm();
    if (!c) throw PwFailure(gLastError.get().empty() ? "No connection!" : gLastError.get());
    return c;
}

void Read(std::uint16_t addr, std::uint16_t n, std::uint16_t* out) {
    if (!Comm()->Read_N(addr, n, out)) throw PwFailure(gLastError.get());
}

bool Write(std::uint16_t addr, std::uint16_t n, const std::uint16_t* v) { return Comm()->Write_N(addr, n, v); }

void WriteOrFail(std::uint16_t addr, std::uint16_t n, const std::uint16_t* v) {
    if (!Write(addr, n, v)) throw PwFailure(gLastError.get());
}

// The typed password: a whole number in 1..16777215; the refusal never
// holds the text.
std::uint32_t Password(const QLineEdit* e) {
    const auto v = SheetInt(e->text().toStdString());
    if (!v || *v < kMinPw || *v > kMaxPw) throw PwFailure(Msg(1113, "Input password error!"));
    return static_cast<std::uint32_t>(*v);
}

void WritePassword(std::uint16_t addr, std::uint32_t pw) {
    const std::uint16_t w[2] = {static_cast<std::uint16_t>(pw & 0xFFFF), static_cast<std::uint16_t>(pw >> 16)};
    if (!Write(addr, 2, w)) throw PwFailure(gLastError.get());
}

// Sets the link's retry limit for the password writes and gives the one it
// had back at the end.
class RetryScope {
public:
    RetryScope() : m_comm(GetComm()), m_old(m_comm ? m_comm->RetryLimit : 0) {}
    ~RetryScope() { Restore(); }
    void Limit(int n) {
        if (m_comm) m_comm->SetRetry(n);
    }
    void Restore() {
        if (m_comm) m_comm->SetRetry(m_old);
    }

private:
    std::shared_ptr<BASE_COMM> m_comm;
    int m_old;
};

}  // namespace

void TParaForm_F::BuildPasswordPage() {
    tsSetPw = AddPage("tsSetPw");
    auto* l = new QGridLayout(tsSetPw);
    rgP594 = new TRadioGroup(tsSetPw);
    rgP594->setObjectName("rgP594");
    rgP594->setTitle("Data Array Protection Level ");
    rgP594->setItems({"0", "1", "2", "3", "4", "5", "6", "7"});
    stPW1 = new QLabel("Password : ", tsSetPw);
    stPW1->setObjectName("stPW1");
    edPW1 = new QLineEdit(tsSetPw);
    edPW1->setObjectName("edPW1");
    edPW1->setEchoMode(QLineEdit::Password);
    stPW2 = new QLabel("Re-type Password : ", tsSetPw);
    stPW2->setObjectName("stPW2");
    edPW2 = new QLineEdit(tsSetPw);
    edPW2->setObjectName("edPW2");
    edPW2->setEchoMode(QLineEdit::Password);
    auto* hint = new QLabel("1~16777215", tsSetPw);
    hint->setObjectName("StaticText3");
    bbNewPW = new QPushButton("Set Password", tsSetPw);
    bbNewPW->setObjectName("bbNewPW");
    bbClearPW = new QPushButton("Clear Password", tsSetPw);
    bbClearPW->setObjectName("bbClearPW");
    bbReflash = new QPushButton("Refresh", tsSetPw);
    bbReflash->setObjectName("bbReflash");
    bbExit = Closer(tsSetPw, "bbExit", "Exit", PDLG_OK);
    stPwInf = new QLabel(tsSetPw);
    stPwInf->setObjectName("stPwInf");
    stPwInf->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    stPwInf->setWordWrap(true);
    l->addWidget(rgP594, 0, 0, 3, 1);
    l->addWidget(stPW1, 0, 1);
    l->addWidget(edPW1, 0, 2);
    l->addWidget(stPW2, 1, 1);
    l->addWidget(edPW2, 1, 2);
    l->addWidget(hint, 2, 2);
    l->addWidget(bbNewPW, 3, 0);
    l->addWidget(bbClearPW, 3, 1);
    l->addWidget(bbReflash, 3, 2);
    l->addWidget(bbExit, 4, 2);
    l->addWidget(stPwInf, 5, 0, 1, 3);
    connect(bbNewPW, &QPushButton::clicked, this, [this] { bbNewPWClick(); });
    connect(bbClearPW, &QPushButton::clicked, this, [this] { bbClearPWClick(); });
    connect(bbReflash, &QPushButton::clicked, this, [this] { bbReflashClick(); });
}

void TParaForm_F::PwInfo(const std::string& text, bool failed) {
    stPwInf->setText(Q(text));
    stPwInf->setStyleSheet(failed ? "color: red" : "color: black");
}

int TParaForm_F::PwBegin(bool& locked) {
    if (!LockCom(COMLOCK_PARA_WIZARD)) throw PwFailure(gLastError.get());
    locked = true;
    // The identity just read from the connected drive (the working set may
    // not exist yet or belong to another window).
    DeviceID id;
    if (!GetDeviceInfo(0, &id))
        throw PwFailure(GetGlobalSysMsg(103, "Connecting Device Failed!") + "\n\n" + gLastError.get());
    if (id.DeviceTypeCode() != DEV_R7) throw PwFailure("Not KIVO-R7!");
    std::uint16_t v = 0;
    Read(kP000, 1, &v);
    return v;
}

void TParaForm_F::RefreshPasswordState() {
    PwState = 0;
    bool locked = false;
    try {
        const int v = PwBegin(locked);
        if (v < 1026)
            throw PwFailure("Ver:" + std::to_string(v) + "=>" +
                            Msg(1118, "This version dosen't support password protection!"));
        std::uint16_t st = 0;
        Read(kP505, 1, &st);
        PwState = st != 0 ? 1 : 2;
        stPW2->setVisible(PwState != 2);
        edPW2->setVisible(PwState != 2);
        const std::string info =
            PwState == 2 ? Msg(1110, "Password has been enabled!") : Msg(1111, "Password has not yet been enabled!");
        if (v > 1026) {
            std::uint16_t level = 0;
            Read(kP594, 1, &level);
            rgP594->setItemIndex(level);
        }
        rgP594->setEnabled(PwState == 1 && v > 1026);
        UnlockCom();
        locked = false;
        PwInfo(info, false);
    } catch (const std::exception& e) {
        if (locked) UnlockCom();
        if (PwState == 0) bbReflash->setVisible(true);
        if (PwState == 0) rgP594->setEnabled(false);
        PwInfo(e.what(), true);
    }
    bbNewPW->setEnabled(PwState == 1);
    bbClearPW->setEnabled(PwState == 2);
}

void TParaForm_F::bbReflashClick() {
    RefreshPasswordState();
    bbReflash->setVisible(PwState == 0);
}

void TParaForm_F::bbNewPWClick() {
    bool locked = false;
    RetryScope retry;
    std::string info;
    bool failed = false;
    try {
        const int v = PwBegin(locked);
        std::uint16_t st[2] = {};
        Read(kP505, 2, st);
        if (st[0] == 0) {
            info = Msg(61489, "Password protection has been enabled! Don't repeat it!");
        } else {
            const std::uint32_t pw1 = Password(edPW1), pw2 = Password(edPW2);
            if (pw1 != pw2) throw PwFailure(Msg(1120, "Please verify re-type passwords again!"));
            // A level the group has no button for stays as the drive holds it.
            if (v > 1026 && rgP594->itemIndex() >= 0) {
                const std::uint16_t level[2] = {static_cast<std::uint16_t>(rgP594->itemIndex()), 0};
                WriteOrFail(kP594, 2, level);
            }
            retry.Limit(1);
            WritePassword(kP595, pw1);
            WritePassword(kP596, pw2);
            const std::uint16_t cmd = 3;
            if (!Write(kP597, 1, &cmd)) {
                retry.Restore();
                std::uint16_t s[2] = {};
                Read(kP597, 2, s);
                if (s[0] != 0x1003)
                    throw PwFailure(Msg(1114, "Set password failed!") + "\n" + Msg(s[0], "Set Password Error!"));
            }
            retry.Restore();
            RefreshPasswordState();
            info = Msg(1116, "Set password successfully!");
        }
    } catch (const std::exception& e) {
        info = e.what();
        failed = true;
        RefreshPasswordState();
    }
    if (locked) UnlockCom();
    retry.Restore();
    PwInfo(info, failed);
    edPW1->clear();
    edPW2->clear();
}

void TParaForm_F::bbClearPWClick() {
    bool locked = false;
    RetryScope retry;
    std::string info;
    bool failed = false;
    try {
        PwBegin(locked);
        std::uint16_t st[2] = {};
        Read(kP505, 2, st);
        if (st[0] != 0) {
            info = Msg(61505, "Password protection has been disabled!");
        } else {
            const std::uint32_t pw = Password(edPW1);
            retry.Limit(1);
            WritePassword(kP596, pw);
            const std::uint16_t cmd = 4;
            if (!Write(kP597, 1, &cmd)) {
                retry.Restore();
                std::uint16_t s[2] = {};
                Read(kP597, 2, s);
                if (s[0] != 0x1004) {
                    if ((s[0] & 0xF000) == 0xE000)
                        throw PwFailure(Msg(1117, "Password input error! Remaining times: ") +
                                        std::to_string(s[0] & 0xFFF));
                    throw PwFailure(Msg(1115, "Clear password failed!") + "\n" +
                                    Msg(s[0], "Clear Password Error! Error Code" + std::to_string(s[0])));
                }
            }
            retry.Restore();
            RefreshPasswordState();
            info = Msg(1119, "Clear password successfully!");
        }
    } catch (const std::exception& e) {
        info = e.what();
        failed = true;
        RefreshPasswordState();
    }
    if (locked) UnlockCom();
    retry.Restore();
    PwInfo(info, failed);
    edPW1->clear();
    edPW2->clear();
}

}  // namespace kivo
