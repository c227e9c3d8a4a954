// The single-parameter dialog's own writes to the drive: the words of a
// sheet's buttons (monitor selection, mapping value and word) and the P4-10
// download.
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "params/ParaThread.h"
#include "params_ui/ParaListRules.h"
#include "params_ui/ParaSet.h"
#include "params_ui/ParaSetParts.h"
#include "params_ui/ParaSetRules.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"

namespace kivo {

using namespace paraset;

namespace {

constexpr const char* kSection = "ParaSet_F";

}  // namespace

// Sends count 32-bit values to consecutive parameters, starting at the one packed in code as group
// << 8 | index, so 0x0019 is P0-25. The limit of four values comes from the eight words of the
// buffer, two per value. Each refusal is thrown as a KivoError and shown once in the catch, and
// the caller just gets false.
bool TParaSet_F::WriteParaWords(int code, int count, const std::int64_t* values) {
    const int g = code >> 8, i = code & 0xFF;
    try {
        if (!pParaSet || !pParaSet->Is32BitSet() || count < 1 || count > 4)
            throw KivoError("Write P" + std::to_string(g) + "-" + std::to_string(i) + " is not possible here!");
        if (gDevice.DeviceTypeCode() != pParaSet->Device.DeviceTypeCode())
            throw KivoError(GetMsg(kSection, 3, "The connected drive is not of the parameter set's type!"));
        int pos = -1;
        const CPara_Info* rec =
            CParaThread::Find_Para_Index(nullptr, pParaSet, g, i, pos) ? pParaSet->GetPara(g, pos) : nullptr;
        if (!rec) throw KivoError("No such parameter in the set!");
        std::uint16_t words[8] = {};
        for (int k = 0; k < count; ++k) {
            // The value as the parameter holds it: a hex word is unsigned.
            std::int64_t v = values[k];
            // Widening through uint32 makes a stored -1 compare as 4294967295, so a hex word with
            // its top bit set is measured against the unsigned maximum and not taken for a
            // negative number.
            if (rec->IsUnsigned() || rec->IsHex()) v = static_cast<std::uint32_t>(v);
            if (v < rec->GetMin() || v > rec->GetMax())
                throw KivoError(GetMsg("ParaList_F", 100, "Value Exceeds Min or Max Limit !") + "\n\n" +
                                rec->GetMinText() + " ~ " + rec->GetMaxText());
            // The low word goes first: 0x00120034 becomes 0x0034, 0x0012.
            words[k * 2] = static_cast<std::uint16_t>(values[k] & 0xFFFF);
            words[k * 2 + 1] = static_cast<std::uint16_t>((values[k] >> 16) & 0xFFFF);
        }
        // The port is locked after the last check that can throw, so the throws above have no lock
        // to give back.
        if (!LockCom(COMLOCK_PARA_SET)) throw KivoError(gLastError.get());
        auto comm = GetComm();
        const bool ok = comm && comm->Write_N(static_cast<std::uint16_t>(g * 0x100 + i * 2),
                                              static_cast<std::uint16_t>(count * 2), words);
        // Released before the result is judged, so a failed write gives the port back as well.
        UnlockCom();
        if (!ok) throw KivoError(gLastError.get());
        return true;
    } catch (const std::exception& e) {
        ShowMsg(e.what());
        return false;
    }
}

void TParaSet_F::bbSetP017Click() {
    const int k = cbItemsX->currentIndex();
    // The combo box reports -1 when nothing is selected, so the sign is tested before the cast to
    // size_t.
    if (k < 0 || static_cast<size_t>(k) >= m_items.size()) {
        ShowMsg(GetMsg(kSection, 2, "Parameter Value Input Error!"));
        return;
    }
    const std::int64_t v = m_items[static_cast<size_t>(k)].code;
    edVal->setText(QString::number(v));
    // Indexes up to 13 are moved by 8, so P0-09 writes P0-17; higher ones write themselves. A code
    // below 256 means group 0.
    WriteParaWords(nIndex <= 13 ? nIndex + 8 : nIndex, 1, &v);
}

void TParaSet_F::BitBtn1Click() {
    // Two index ranges share this button. The value goes to P0-25..P0-32 in both cases, so from
    // P0-37 it is P0-27 that is written.
    if (nGroup != 0 || !((nIndex >= 25 && nIndex <= 32) || (nIndex >= 35 && nIndex <= 42))) return;
    const auto v = ComposeMappingValue(S(edV3->text()), S(edV4->text()));
    if (!v) {
        ShowMsg(GetMsg(kSection, 2, "Parameter Value Input Error!"));
        return;
    }
    const std::int64_t w = *v;
    WriteParaWords(nIndex <= 32 ? nIndex : nIndex - 10, 1, &w);
}

void TParaSet_F::BitBtn2Click() {
    if (nGroup != 0 || !((nIndex >= 25 && nIndex <= 32) || (nIndex >= 35 && nIndex <= 42))) return;
    const auto w = ComposeMappingWord(S(cbItems3->currentText()), S(cbItems4->currentText()),
                                      S(cbItems5->currentText()), S(cbItems6->currentText()));
    if (!w) {
        ShowMsg(GetMsg(kSection, 2, "Parameter Value Input Error!"));
        return;
    }
    const std::int64_t v = *w;
    // The mapping word goes to the upper range: P0-27 and P0-37 both write P0-37.
    WriteParaWords((nIndex <= 32 ? nIndex : nIndex - 10) + 10, 1, &v);
}

void TParaSet_F::bbP410Click() {
    const int item = rgP410->itemIndex();
    if (item < 0) {
        // Nothing chosen: there is no command to send.
        ShowMsg("Write P4-10 Failed! \n" + GetMsg(kSection, 2, "Parameter Value Input Error!"));
        return;
    }
    std::uint16_t enable = 0;
    if (!pParaSet || gDevice.DeviceTypeCode() != pParaSet->Device.DeviceTypeCode()) {
        ShowMsg("Write P4-10 Failed! \n" +
                GetMsg(kSection, 3, "The connected drive is not of the parameter set's type!"));
        return;
    }
    // The registers of the set's own model: P2-08 and P4-10 where its
    // family addresses them, the servo state where its status word lies.
    const auto servoState = P410ServoStateRegister(pParaSet->Device.DeviceTypeCode());
    if (!servoState) {
        ShowMsg("Write P4-10 Failed! \n" + GetMsg(kSection, 4, "P4-10 can not be downloaded to this drive model!"));
        return;
    }
    const std::uint16_t p208 = pParaSet->GetParaAddress(2, 8), p410 = pParaSet->GetParaAddress(4, 10);
    // Fetches the word that P2-08 takes before P4-10 is written. The port is not locked yet, so
    // this return has nothing to release.
    if (!ReadDriveAccessWord(kP410EnableKey, enable)) {
        ShowMsg("Write P4-10 Failed! \n" + gLastError.get());
        return;
    }
    std::string error;
    bool enabled = false;
    if (!LockCom(COMLOCK_PARA_SET)) {
        ShowMsg("Write P4-10 Failed! \n" + gLastError.get());
        return;
    }
    auto comm = GetComm();
    auto write = [&](std::uint16_t addr, std::uint16_t w) { return comm && comm->Write_N(addr, 1, &w); };
    std::uint16_t state = 0;
    if (!comm || !comm->Read_N(*servoState, 1, &state)) {
        error = gLastError.get();
    } else if (state & 2) {
        stP410State->show();
        error = "Servo is ON!";
    } else {
        stP410State->hide();
        enabled = true;  // from here P2-08 is cleared on every way out
        if (!write(p208, enable))
            error = gLastError.get();
        else {
            QThread::msleep(250);
            if (!write(p410, static_cast<std::uint16_t>(item))) error = gLastError.get();
            QThread::msleep(250);
        }
    }
    // Also runs when writing P2-08 itself failed, since a failed call does not prove that the
    // drive ignored the word. The zero is sent twice and one success is enough. An earlier error
    // is kept, because it tells more than a failed clearing.
    if (enabled) {
        const std::string first = error;
        const bool c1 = write(p208, 0);
        QThread::msleep(250);
        const bool c2 = write(p208, 0);
        if (first.empty() && !c1 && !c2) error = gLastError.get();
    }
    UnlockCom();
    if (!error.empty()) ShowMsg("Write P4-10 Failed! \n" + error);
}

}  // namespace kivo
