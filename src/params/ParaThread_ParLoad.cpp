// Reading .par files: definitions (job 5 and the 0x1003 loader), values
// (job 11) and the open job (25).
//
// Every loader reads the whole file into memory and parses all of it that
// it needs before it changes the set: each count, offset and length from
// the file is checked against the file's size, so a damaged or truncated
// file is refused with the text of the failing step, nothing is read past
// its end, and the set stays as it was. Only then are the records placed
// and the item events posted.
#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <array>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "link/Comm_base.h"
#include "params/ByteReader.h"
#include "params/FileObj.h"
#include "params/ParaJobParts.h"
#include "params/ParaThread.h"
#include "shell/DevFlags.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

constexpr const char* kSection = "ParaThread";
constexpr int kMaxParGroups = 15;
constexpr std::size_t kMemoBytes = 140;

std::string Txt(int number, const char* def) { return GetMsg(kSection, number, def); }

std::string LowerExt(const std::string& name) {
    std::string e = std::filesystem::path(name).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

// x rounded up to the next multiple of 16, a full 16 more when it is one.
std::uint64_t P16(std::uint64_t x) { return CFileObj::Padded(x); }

bool WideDevice(std::uint32_t code) {
    // Our writer keeps the definitions of every 32-bit family (R7, T7, K,
    // R7S) in section 6 in the new layout.
    return code == static_cast<std::uint32_t>(DEV_R7) || code == static_cast<std::uint32_t>(DEV_T7) ||
           code == static_cast<std::uint32_t>(DEV_K) || code == static_cast<std::uint32_t>(DEV_R7S);
}

struct Cancelled {};

// While job 25 runs the loaders, the failure event is its own: the loaders
// then leave it out, so that the window gets exactly one.
thread_local bool tOpenJobRunning = false;
// Set while Load_Config_from_ParFile runs for Load_Config_from_ParFile_V1005.
thread_local bool tV1005Loader = false;

using ByteCursor = CByteReader;

// ------------------------------------------------------------ definitions

struct DefRec {
    int pos = 0;   // group position in the set
    int slot = 0;  // position in the group
    std::int32_t group = 0, index = 0, disp = 0;
    std::uint16_t blk[kDefWords] = {};
};
struct DefGroup {
    bool announce = true;  // event 2 before its records
    int count = 0;         // lParam of event 2
    std::vector<DefRec> recs;
};
// What job 5 builds, parsed completely from the file first.
struct DefPlan {
    int visible = 0, hidden = 0, semi = 0, total = 0;
    std::vector<int> counts;  // per group of the set
    bool newLayout = false;
    bool noHiddenNote = false;  // event 103
    int axes = 1;
    std::vector<DefGroup> groups;  // in reading order
};

// Parses the definitions of `fileName`. v1005: the job 5 loader (formats up
// to 0x1005, semi-hidden groups, records placed by group number and index);
// otherwise the loader of format 0x1003 and older. Throws KivoError; gi and
// ki follow the group and entry positions reached.
void ParseDefinitions(const std::string& fileName, bool v1005, bool showHidden, DefPlan& plan, int& gi, int& ki) {
    gi = ki = 0;
    if (LowerExt(fileName) != ".par") throw KivoError(Txt(29, "No Configurations in this file!"));
    // The format version first: a newer layout is refused by its version
    // even where the container cannot parse it.
    std::uint16_t rawVersion = 0;
    {
        std::ifstream in(fileName, std::ios::binary);
        std::uint8_t head[4] = {};
        if (in && in.read(reinterpret_cast<char*>(head), 4))
            rawVersion = static_cast<std::uint16_t>(head[2] | (head[3] << 8));
    }
    CFileObj fo;
    if (!v1005 && rawVersion > 0x1003)
        throw KivoError(Txt(98, "Don't support this version of the parameter file format!") + "\n" +
                        Txt(99, "Maybe update new software can improve it! "));
    if (v1005 && rawVersion > 0x1005)
        throw KivoError(
            Txt(103, "This this a newer file format which this version of KIVO_Soft has not yet support! ") + "\n" +
            Txt(104, "Please update the newest version of KIVO_Soft to open this file!"));
    if (!fo.Open(fileName)) throw KivoError(gLastError.get());
    if (!v1005 && fo.nFileVer > 0x1003)
        throw KivoError(Txt(98, "Don't support this version of the parameter file format!") + "\n" +
                        Txt(99, "Maybe update new software can improve it! "));
    if (v1005 && fo.nFileVer > 0x1005)
        throw KivoError(
            Txt(103, "This this a newer file format which this version of KIVO_Soft has not yet support! ") + "\n" +
            Txt(104, "Please update the newest version of KIVO_Soft to open this file!"));
    if ((fo.nSubFlag & 1u) == 0) throw KivoError(Txt(29, "No Configurations in this file!"));

    const int gv = fo.nVisibleGrp, gh = fo.nHiddenGrp, gs = fo.nSemiHiddenGrp;
    const std::vector<std::int32_t>& caps = fo.GrpCap;  // gv + gh + gs sizes (the container checks them)
    if (caps.size() < static_cast<std::size_t>(gv + gh + gs)) throw KivoError("Group Cap[] Read error !");
    plan.visible = gv;
    plan.noHiddenNote = showHidden && gh == 0;
    if (v1005) {
        plan.hidden = showHidden ? gh : 0;
        plan.semi = gs;
    } else {
        plan.hidden = gh;  // the set keeps the file's number, loaded or not
        plan.semi = 0;
    }
    const int loadedHidden = showHidden ? gh : 0;
    plan.total = gv + loadedHidden + plan.semi;
    if (plan.total > kMaxParGroups) throw KivoError("Para Group No. > Limit !");
    plan.counts.clear();
    for (int i = 0; i < gv + loadedHidden; ++i) plan.counts.push_back(caps[static_cast<std::size_t>(i)]);
    for (int i = 0; i < plan.semi; ++i) plan.counts.push_back(caps[static_cast<std::size_t>(gv + gh + i)]);

    // Where the entries start.
    std::uint64_t n = 0;
    for (std::int32_t c : caps) n += static_cast<std::uint64_t>(c);
    const std::uint64_t g = static_cast<std::uint64_t>(gv) + static_cast<std::uint64_t>(gh);
    const bool wide = WideDevice(fo.nDeviceType);
    std::uint64_t start = 0;
    std::size_t entry = 40;
    // The forms without sections keep 40-byte entries, in the new layout for
    // the 32-bit families.
    bool newLayout = wide;
    if (fo.nFileCode == kFileCodePar2319) {
        start = 46 + 4 * g + 2 * n;
    } else if (fo.nFileCode == kFileCodePar || fo.nFileCode == kFileCodePar231A) {
        if (fo.nFileVer == 0x1001 || fo.nFileVer == 0x0002) {
            start = 304 + P16(4 * g + 4) + P16(2 * n);
        } else if (fo.nFileVer == 0x1002) {
            start = 304 + P16(4 * g + 4) + P16(6 * n);
        } else {
            // The section the family's writer uses first, else the other one.
            // The section decides the entries: section 6 holds 48-byte
            // entries of the new layout, section 5 40-byte entries of the old
            // one, whatever the family (K files of other writers keep theirs
            // in section 5).
            std::uint16_t id = wide ? 6 : 5;
            std::uint32_t addr = 0;
            bool found = fo.FindSection(id, addr);
            if (!found) {
                const std::string missing = gLastError.get();
                id = wide ? 5 : 6;
                found = fo.FindSection(id, addr);
                if (!found) gLastError = missing;
            }
            if (!found) throw KivoError(gLastError.get());
            start = std::uint64_t{addr} + 16;
            newLayout = id == 6;
            if (newLayout) entry = 48;
        }
    } else {
        throw KivoError("Don't support this file format (File Code=fo->HeadInf.fCode" +
                        std::to_string(static_cast<std::int16_t>(fo.nFileCode)) +
                        ", File Version=" + std::to_string(static_cast<std::int16_t>(fo.nFileVer)) + ")!");
    }

    std::vector<std::uint8_t> bytes;
    if (!LoadDataFile(fileName, bytes)) throw KivoError("Load Config from Parameter File Init Failed !");
    ByteCursor r(bytes);
    r.Seek(start, "Skip Model Info Error !");
    if (fo.nFileCode == kFileCodePar2319) {
        if (r.U8("Read Has Config Flag error !") == 0) throw KivoError("This Parameter File contains NO Config Info !");
    }

    plan.axes = fo.nDeviceType == static_cast<std::uint32_t>(DEV_K) ? 3 : 1;
    plan.newLayout = newLayout;

    auto readEntry = [&](DefRec& rec) {
        const std::string at = "P(" + std::to_string(gi) + "," + std::to_string(ki) + ")";
        if (entry == 48) {
            rec.group = r.S16(at + " Gp Read error !");
            rec.index = r.S16(at + " Pr Read error !");
            r.Words(rec.blk, kDefWords, at + " Read error !");
            r.Skip(12, "Skip blank of each Para. Config. Error !");
        } else {
            r.Words(rec.blk, kDefWords, at + " Read error !");
            rec.group = r.S32(at + " Gp Read error !");
            rec.index = r.S32(at + " Pr Read error !");
        }
        rec.blk[15] = 0;
    };

    plan.groups.clear();
    if (!(v1005 && fo.nFileCode == kFileCodePar && fo.nFileVer == 0x1005)) {
        // Entry by entry, group by group, into the positions in order; the
        // hidden groups' entries follow the visible ones and are simply not
        // read when they are not loaded.
        const int groups = gv + loadedHidden;
        for (gi = 0; gi < groups; ++gi) {
            DefGroup dg;
            dg.count = plan.counts[static_cast<std::size_t>(gi)];
            for (ki = 0; ki < dg.count; ++ki) {
                DefRec rec;
                readEntry(rec);
                rec.pos = gi;
                rec.slot = ki;
                rec.disp = gi < gv ? rec.group : gv - gi - 1;
                dg.recs.push_back(rec);
            }
            plan.groups.push_back(std::move(dg));
        }
        return;
    }

    // Format 0x1005: every group of the file is read; a record goes to the
    // group its number names, at its index.
    PARA_CLASS shape;  // the set's group numbering, for GroupPosition
    shape.nVisibleGpNo = plan.visible;
    shape.nHiddenGpNo = plan.hidden;
    shape.nTotGpNo = plan.total;
    const bool hiddenHeld = plan.hidden > 0;
    const int fileGroups = gv + gh + gs;
    for (gi = 0; gi < fileGroups; ++gi) {
        DefGroup dg;
        const bool hiddenGroup = gi >= gv && gi < gv + gh;
        dg.announce = !(hiddenGroup && !hiddenHeld);
        dg.count = caps[static_cast<std::size_t>(gi)];
        for (ki = 0; ki < dg.count; ++ki) {
            DefRec rec;
            readEntry(rec);
            if (rec.group < 0 && !hiddenHeld && rec.group != -3) continue;
            const int pos = shape.GroupPosition(rec.group);
            if (pos < 0 || pos >= plan.total) continue;
            if (rec.index < 0 || rec.index >= plan.counts[static_cast<std::size_t>(pos)]) continue;
            rec.pos = pos;
            rec.disp = pos >= plan.visible ? rec.group : pos;
            rec.group = pos;
            dg.recs.push_back(rec);
        }
        plan.groups.push_back(std::move(dg));
    }
    // A group holds the records that arrived, in index order; a file whose
    // indexes leave gaps gets no empty records between them.
    std::vector<std::set<std::int32_t>> present(static_cast<std::size_t>(plan.total));
    for (const DefGroup& dg : plan.groups)
        for (const DefRec& rec : dg.recs) present[static_cast<std::size_t>(rec.pos)].insert(rec.index);
    for (DefGroup& dg : plan.groups) {
        for (DefRec& rec : dg.recs) {
            const auto& idx = present[static_cast<std::size_t>(rec.pos)];
            rec.slot = static_cast<int>(std::distance(idx.begin(), idx.find(rec.index)));
        }
    }
    for (int p = 0; p < plan.total; ++p)
        plan.counts[static_cast<std::size_t>(p)] = static_cast<int>(present[static_cast<std::size_t>(p)].size());
}

// ------------------------------------------------------------ values

enum class ValMode {
    ByIndex,      // the record's group number is the group position; match by index
    ByIndex1005,  // group number through GroupPosition; match by index
    AtPosition,   // group position and position in the group
};
// One value (or one value per slot) for the record at (g, k) of the set.
struct ValAction {
    int g = 0, k = 0;
    int nv = 1;          // value slots 0 .. nv-1
    bool slots = false;  // false: the active value
    bool word = false;   // a 16-bit word of the file (its sign is the parameter's)
    std::int32_t v[kValueSlots] = {};
};
struct ValPlan {
    bool clearMemos = false;
    std::vector<ValAction> actions;  // one per record of the set, in file order
    std::array<bool, kPathMemoCount> hasMemo{};
    std::array<std::string, kPathMemoCount> memo;
    MODEL_INFO model;
};

// Parses the values, path memos and model information of `fileName` for
// job 11 and matches every record with the record of `set` it is for
// (records the set does not hold are passed over; the last record for a
// parameter wins). With `set` null the file is only checked. Throws
// KivoError with the failing step's text.
void ParseValues(const std::string& fileName, bool showHidden, int slotCount, const PARA_CLASS* set, ValPlan& plan) {
    CFileObj fo;
    std::vector<std::uint8_t> bytes;
    if (!fo.Open(fileName)) throw KivoError("Load Parameter File Init Failed !\n" + gLastError.get());
    if (!LoadDataFile(fileName, bytes)) throw KivoError("Load Parameter File Init Failed !");
    ByteCursor r(bytes);

    const int gv = fo.nVisibleGrp, ghFile = fo.nHiddenGrp, gs = fo.nSemiHiddenGrp;
    const std::vector<std::int32_t>& caps = fo.GrpCap;
    if (caps.size() < static_cast<std::size_t>(gv + ghFile + gs)) throw KivoError("Group Cap[] Read error !");
    const bool sectioned = fo.nFileCode == kFileCodePar && (fo.nFileVer == 0x1003 || fo.nFileVer == 0x1005);
    const bool v1005 = fo.nFileCode == kFileCodePar && fo.nFileVer == 0x1005;
    const bool v1002 = fo.nFileCode == kFileCodePar && fo.nFileVer == 0x1002;
    int gh = ghFile;
    if ((v1002 || (sectioned && !v1005)) && !showHidden) gh = 0;
    // 0x1005 files: every group of the file is read; the records name their groups.
    const int groups = v1005 ? gv + ghFile + gs : gv + gh;
    const int slots = std::clamp(slotCount, 1, kValueSlots);
    const bool hiddenHeld = set && set->nHiddenGpNo > 0 && set->nTotGpNo >= set->nVisibleGpNo + set->nHiddenGpNo;

    std::map<std::pair<int, int>, std::size_t> taken;  // (g, k) -> action
    auto add = [&](ValMode mode, std::int32_t group, std::int32_t index, const std::int32_t* v, int nv, bool bySlot,
                   bool word) {
        if (!set) return;
        int g = group, k = 0;
        if (mode == ValMode::AtPosition) {
            k = index;
            if (k < 0 || k >= set->GetGroupCount(g)) return;
        } else {
            if (mode == ValMode::ByIndex1005) {
                // -1 and -2 name hidden groups that the set may not hold.
                if (g < 0 && g != -3 && !hiddenHeld) return;
                g = set->GroupPosition(g);
            }
            if (g < 0 || g >= set->nTotGpNo || index < 0 || index > set->GetLastIndex(g)) return;
            if (!CParaThread::Find_Para_Index(nullptr, set, g, index, k)) return;
        }
        ValAction a;
        a.g = g;
        a.k = k;
        a.nv = nv;
        a.slots = bySlot;
        a.word = word;
        std::copy(v, v + nv, a.v);
        const auto [it, fresh] = taken.emplace(std::make_pair(g, k), plan.actions.size());
        if (fresh)
            plan.actions.push_back(a);
        else
            plan.actions[it->second] = a;
    };
    auto at = [](int p, int k) { return "Para P(" + std::to_string(p) + "," + std::to_string(k) + ")"; };
    auto sectionHead = [&](std::uint32_t start, const std::string& seekText, const std::string& id,
                           const std::string& sizeText, std::uint16_t want, const std::string& wrongText) {
        r.Seek(start, seekText);
        const std::uint16_t got = r.U16("Read Secion " + id + " ID error !");
        const std::uint32_t size = r.U32(sizeText);
        r.Skip(10, "Skip Section " + id + " blank Error !");
        if (got != want) throw KivoError(wrongText);
        return size;
    };
    // Values per record of section 24: as many as the section's size gives
    // for the file's records (our writer keeps every slot, padded to 16;
    // others write the records alone), else the slots in use.
    auto slotsOf24 = [&](std::uint32_t size) {
        std::uint64_t n = 0;
        for (std::int32_t c : caps) n += static_cast<std::uint64_t>(c);
        auto fits = [&](int s) {
            const std::uint64_t bytes = (4 + 4 * static_cast<std::uint64_t>(s)) * n;
            return size == bytes / 16 * 16 + 32 || size == bytes + 16;
        };
        if (n == 0 || fits(slots)) return slots;
        for (int s = 1; s <= kValueSlots; ++s)
            if (fits(s)) return s;
        return slots;
    };

    if (v1002) {
        r.Seek(128u + std::uint64_t{fo.nSubHeaderLen}, "Skip Header Error !");
        for (int p = 0; p < groups; ++p) {
            for (int k = 0; k < caps[static_cast<std::size_t>(p)]; ++k) {
                const std::int32_t grp = r.U16(at(p, k) + " Group No Read error !");
                const std::int32_t idx = r.U16(at(p, k) + " Index NO Read error !");
                const std::int32_t v = r.S16(at(p, k) + " Read error !");
                add(ValMode::ByIndex, grp, idx, &v, 1, false, true);
            }
        }
    } else if (sectioned) {
        plan.clearMemos = true;
        const ValMode mode = v1005 ? ValMode::ByIndex1005 : ValMode::ByIndex;
        for (std::size_t s = 0; s < fo.SecID.size() && s < fo.SecAddr.size(); ++s) {
            const std::uint32_t start = fo.SecAddr[s];
            switch (fo.SecID[s]) {
            case 13:
                sectionHead(start, "Skip to First Data of Bit-16 Parameters Error !", "13",
                            "Read Section13 Size error !", 13, "This Section ID is not 13!");
                for (int p = 0; p < groups; ++p) {
                    for (int k = 0; k < caps[static_cast<std::size_t>(p)]; ++k) {
                        const std::int32_t grp = v1005 ? r.S16(at(p, k) + " Group No of bit-16 Read error !")
                                                       : r.U16(at(p, k) + " Group No of bit-16 Read error !");
                        const std::int32_t idx = r.U16(at(p, k) + " Index NO of bit-16 Read error !");
                        const std::int32_t v = r.S16(at(p, k) + " of bit-16 Read error !");
                        add(mode, grp, idx, &v, 1, false, true);
                    }
                }
                break;
            case 14:
                if (v1005) break;  // not part of that format
                sectionHead(start, "Skip to First Data of Bit-32 Parameters Error !", "14",
                            "Read Section14 Size error !", 14, "This Section ID is not 14!");
                for (int p = 0; p < groups; ++p) {
                    for (int k = 0; k < caps[static_cast<std::size_t>(p)]; ++k) {
                        const std::int32_t grp = r.S16(at(p, k) + " Group No of bit-32 Read error !");
                        const std::int32_t idx = r.S16(at(p, k) + " Index NO of bit-32Read error !");
                        const std::int32_t v = r.S32(at(p, k) + " of bit-32 Read error !");
                        if (grp < 0 || idx < 0) continue;
                        add(ValMode::ByIndex, grp, idx, &v, 1, false, false);
                    }
                }
                break;
            case 24: {
                const int width =
                    slotsOf24(sectionHead(start, "Read Secion 24 ID error !", "24", "Read Section 24 Size error !", 24,
                                          "This Section ID is not 24!"));
                try {
                    for (int p = 0; p < groups; ++p) {
                        for (int k = 0; k < caps[static_cast<std::size_t>(p)]; ++k) {
                            const std::int32_t grp = v1005 ? r.S16(at(p, k) + " Group No of bit-32 Read error !")
                                                           : r.U16(at(p, k) + " Group No of bit-32 Read error !");
                            const std::int32_t idx = r.U16(at(p, k) + " Index NO of bit-32Read error !");
                            std::int32_t v[kValueSlots] = {};
                            for (int sl = 0; sl < width; ++sl) v[sl] = r.S32(at(p, k) + " of bit-32 Read error !");
                            add(mode, grp, idx, v, width, true, false);
                        }
                    }
                } catch (const KivoError& e) {
                    // 0x1005: a damaged record ends this section only.
                    if (!v1005) throw;
                    gLastError = e.what();
                }
                break;
            }
            case 8: {
                r.Seek(start, "Skip to Pr Path Memo Error !");
                const std::uint16_t id = r.U16("Read Secion 8 ID error !");
                r.U32("Read Section 8 Size error !");
                r.Skip(10, "Skip Section 8 blank Error !");
                if (id != 8) break;
                const std::uint16_t count = r.U16("Read Secion 8 Pr. No. error !");
                r.Skip(14, "Skip Section 8 Pr. Inf. blank Error !");
                for (int m = 0; m < count; ++m) {
                    const std::string nr = std::to_string(m);
                    const std::uint16_t path = r.U16("Read Secion 8 Pr.#" + nr + " ID error !");
                    r.Skip(2, "Skip Section 8 Pr.#" + nr + " blank Error !");
                    const std::uint8_t* text = r.Take(kMemoBytes, "Read Secion 8 Pr.#" + nr + " Memo error !");
                    if (path >= kPathMemoCount) continue;
                    const void* zero = std::memchr(text, 0, kMemoBytes);
                    const std::size_t len =
                        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - text) : kMemoBytes;
                    plan.hasMemo[path] = true;
                    plan.memo[path].assign(reinterpret_cast<const char*>(text), len);
                }
                break;
            }
            default: break;  // other sections hold no values
            }
        }
    } else {
        // The older forms: one word per parameter behind the (sub-)header.
        const std::uint64_t start = static_cast<std::uint64_t>(std::max(0, fo.GetHeaderSize())) +
                                    static_cast<std::uint64_t>(std::max(0, fo.GetSubHeaderSize()));
        r.Seek(start, "Skip Header Error !");
        for (int p = 0; p < groups; ++p) {
            for (int k = 0; k < caps[static_cast<std::size_t>(p)]; ++k) {
                const std::int32_t v = r.S16(at(p, k) + " Read error !");
                add(ValMode::AtPosition, p, k, &v, 1, false, true);
            }
        }
    }

    std::uint8_t info[kModelInfoSize] = {};
    if (!fo.ReadModelInfo(info)) throw KivoError("Model Information read error !");
    std::memcpy(plan.model.szModel, info, sizeof plan.model.szModel);
    plan.model.nModel1 = static_cast<std::int16_t>(info[34] | (info[35] << 8));
    plan.model.nModel2 = static_cast<std::int16_t>(info[36] | (info[37] << 8));
}

// A value of the file as the number it stands for: a 16-bit word with the
// parameter's sign; a 32-bit number as it is (an unsigned 32-bit
// parameter's as its bit pattern).
std::int64_t FileValue(const CPara_Info& rec, std::int32_t v, bool word) {
    if (word)
        return rec.IsUnsigned() ? static_cast<std::int64_t>(static_cast<std::uint16_t>(v))
                                : static_cast<std::int64_t>(static_cast<std::int16_t>(v));
    if (rec.IsUnsigned() && rec.Is32Bit()) return static_cast<std::int64_t>(static_cast<std::uint32_t>(v));
    return v;
}

// A number as the parameter shows its kind: hexadecimal, or scaled by its places.
std::string ValueText(const CPara_Info& rec, std::int64_t v) {
    if (!rec.IsHex() || v < 0) return FormatScaled(v, rec.GetDecimals(), LocaleDecimalSep());
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- job 5

void CParaThread::Job_LoadParConfig() {
    // The format version decides the loader.
    std::uint16_t version = 0;
    std::ifstream in(FileName, std::ios::binary);
    std::uint8_t head[4] = {};
    if (in && in.read(reinterpret_cast<char*>(head), 4)) version = static_cast<std::uint16_t>(head[2] | (head[3] << 8));
    if (version >= 0x1005)
        Load_Config_from_ParFile_V1005();
    else
        Load_Config_from_ParFile();
}

namespace {

// Places a parsed definition plan into `set`, posting events 103, 2 and 3.
// Throws Cancelled when the job was cancelled, KivoError on failure.
template <typename SendFn, typename RunFn, typename PostFn>
void ApplyDefinitions(PARA_CLASS& set, const DefPlan& plan, bool silent, SendFn send, RunFn running, PostFn post) {
    if (plan.noHiddenNote && !silent) post(PEV_NO_HIDDEN_GROUPS, 0);
    set.nVisibleGpNo = plan.visible;
    set.nHiddenGpNo = plan.hidden;
    set.SetGroupTotal(plan.total);
    set.nSemiHiddenGpNo = plan.semi;
    for (int g = 0; g < plan.total; ++g) set.SetGroupCount(g, plan.counts[static_cast<std::size_t>(g)]);
    if (!set.AllocateGroups()) {
        const std::string why = gLastError.get();
        set.SetGroupTotal(0);
        set.AllocateGroups();
        throw KivoError(why);
    }
    gAxisCount = plan.axes;
    gValueSlot = 0;
    std::vector<int> placed(static_cast<std::size_t>(plan.total), 0);
    auto trim = [&] {
        for (int g = 0; g < plan.total; ++g)
            set.SetGroupCount(g,
                              std::min(placed[static_cast<std::size_t>(g)], plan.counts[static_cast<std::size_t>(g)]));
    };
    try {
        for (const DefGroup& dg : plan.groups) {
            if (!running()) throw Cancelled{};
            if (dg.announce && !silent && !send(PEV_GROUP_START, dg.count)) throw Cancelled{};
            for (const DefRec& rec : dg.recs) {
                if (!running()) throw Cancelled{};
                gParaScratch.LoadDefinition(rec.blk, plan.newLayout);
                gParaScratch.nGroup = rec.group;
                gParaScratch.nIndex = rec.index;
                gParaScratch.nDispGroup = rec.disp;
                CPara_Info* dst = set.GetPara(rec.pos, rec.slot);
                if (!dst) continue;
                *dst = gParaScratch;
                int& n = placed[static_cast<std::size_t>(rec.pos)];
                n = std::max(n, rec.slot + 1);
                if (!silent && !send(PEV_DEF_STORED, ParaItem(rec.pos, rec.slot))) throw Cancelled{};
            }
        }
    } catch (const Cancelled&) {
        trim();  // the set holds what was placed, no empty records
        throw;
    }
}

}  // namespace

bool CParaThread::Load_Config_from_ParFile() {
    constexpr int job = PJOB_LOAD_CONFIG_1005;
    const bool silent = SilentFlag != 0;
    const bool v1005 = tV1005Loader;
    PARA_CLASS* set = PrimarySet;
    int gi = 0, ki = 0;
    auto failed = [&](const std::string& text) {
        gLastError = Txt(1, "Load Config from Parameter File Error !") + ", At P" + std::to_string(gi) + "-" +
                     std::to_string(ki) + "\n\n" + text;
        if (!silent && !tOpenJobRunning) Post(PEV_FAILED, PFAIL_JOB);
        return false;
    };
    if (!set) return failed("No parameter set given!");
    DefPlan plan;
    try {
        ParseDefinitions(FileName, v1005, gShowHidden.load() != 0, plan, gi, ki);
        ApplyDefinitions(
            *set, plan, silent, [&](std::intptr_t e, std::intptr_t l) { return SendItem(job, e, l, false); },
            [&] { return Running(job); }, [&](std::intptr_t e, std::intptr_t l) { Post(e, l); });
    } catch (const Cancelled&) {
        return false;
    } catch (const std::exception& e) {
        return failed(e.what());
    }
    if (!Store_Config()) return failed(gLastError.get());
    if (!silent) Post(PEV_CFG_READ_DONE, 0);
    return true;
}

bool CParaThread::Load_Config_from_ParFile_V1005() {
    // The same steps with the rules of format 0x1005.
    struct Mode {
        Mode() { tV1005Loader = true; }
        ~Mode() { tV1005Loader = false; }
    } mode;
    return Load_Config_from_ParFile();
}

// ---------------------------------------------------------------- job 11

bool CParaThread::Load_Para_from_ParFile() {
    constexpr int job = PJOB_LOAD_PAR;
    const bool silent = SilentFlag != 0;
    PARA_CLASS* set = PrimarySet;
    auto failed = [&](const std::string& text) {
        gLastError = Txt(14, "Load Para from File Error !") + "\n\n" + text;
        if (!silent && !tOpenJobRunning) Post(PEV_FAILED, PFAIL_JOB);
        return false;
    };
    if (!set) return failed("No parameter set given!");
    ValPlan plan;
    try {
        ParseValues(FileName, gShowHidden.load() != 0, gAxisCount.load(), set, plan);
    } catch (const std::exception& e) {
        return failed(e.what());
    }

    // A set just made for the file: what the file does not give (a refused
    // value, a parameter it lacks) is taken from the set before, or unread.
    const int axes = std::clamp(gAxisCount.load(), 1, kValueSlots);
    if (m_keepFrom) set->MarkUnread(axes);
    if (plan.clearMemos)
        for (int p = 0; p < kPathMemoCount; ++p)
            set->asPrMemo[static_cast<std::size_t>(p)] = plan.memo[static_cast<std::size_t>(p)];
    for (const ValAction& a : plan.actions) {
        if (!Running(job)) return false;
        CPara_Info* rec = set->GetPara(a.g, a.k);
        if (!rec) continue;
        // A value the parameter may not hold refuses the record: the
        // parameter keeps all its values. Slots beyond those in use are no
        // values of the drive and are taken as they are.
        std::string fault;
        const int inUse = m_fileValuesAsWritten ? 0
                          : a.slots             ? std::min(a.nv, std::clamp(gAxisCount.load(), 1, kValueSlots))
                                                : 1;
        for (int s = 0; s < inUse && fault.empty(); ++s) {
            const std::int64_t v = FileValue(*rec, a.v[s], a.word);
            fault = rec->RangeFault(v, ValueText(*rec, v));
        }
        if (!fault.empty()) {
            NoteRefused(rec->GetName() + ": " + fault);
            continue;
        }
        if (a.slots) {
            for (int s = 0; s < a.nv; ++s) rec->SetValueAt(a.v[s], s);
        } else {
            rec->SetValue(a.v[0]);
        }
        if (!silent && !SendItem(job, PEV_VALUE_READ, ParaItem(a.g, a.k), false)) return false;
    }
    gFileModelInfo = plan.model;
    if (m_keepFrom) set->KeepUnreadFrom(*m_keepFrom, axes);
    if (!silent) Post(PEV_VALUES_DONE, 0);
    return true;
}

// ---------------------------------------------------------------- job 25

bool parajob::OpenParFileIdentity(const std::string& name, CFileObj& fo, DeviceID& id, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) {
        why = GetMsg("ParaList_F", 29, "File not Exists !");
        return false;
    }
    // The exchange files have loaders of their own: only a .par comes here.
    if (LowerExt(name) != ".par") {
        why = GetMsg("ScopeALL_F", 33, "Don't support this file format!");
        return false;
    }
    if (!fo.Open(name)) {
        why = gLastError.get();
        return false;
    }
    id = DeviceID{};
    id.family = static_cast<std::int16_t>(fo.nDeviceType >> 16);
    id.series = static_cast<std::int16_t>(fo.nDeviceType & 0xFFFF);
    id.subtype = static_cast<std::int16_t>(fo.nSubType);
    id.firmware = fo.nCfgVer;
    return true;
}

bool CParaThread::Open_Para_File() {
    constexpr int job = PJOB_OPEN_FILE;
    PARA_CLASS* set = PrimarySet;
    const std::string name = FileName;
    bool ownEvent = true;  // false when a sub-job already reported the failure
    auto failed = [&](const std::string& text) {
        gLastError = GetMsg("ParaList_F", 87, "Open file failed!") + ": \n\n" + text;
        if (ownEvent) Post(PEV_FAILED, PFAIL_JOB);
        return false;
    };
    struct OpenFlag {
        OpenFlag() { tOpenJobRunning = true; }
        ~OpenFlag() { tOpenJobRunning = false; }
    } openFlag;

    if (!set) return failed("No parameter set given!");
    // The exchange files (text, Word, Excel) have a branch of their own.
    if (const std::string ext = LowerExt(name);
        ext == ".doc" || ext == ".docx" || ext == ".xls" || ext == ".xlsx" || ext == ".txt")
        return Open_Exchange_File();
    CFileObj fo;
    DeviceID id;
    std::string why;
    if (!parajob::OpenParFileIdentity(name, fo, id, why)) return failed(why);
    if (CallerKind == 3 && fo.nDeviceType != static_cast<std::uint32_t>(DEV_R7))
        return failed(Txt(102, "The device type of parameters in this file doesn't support Pr Mode!"));
    const bool fileDefs = (fo.nSubFlag & 1u) != 0;
    const bool showHidden = gShowHidden.load() != 0;
    // Definitions in the file: format 0x1005 by its own loader, every older
    // form (down to the oldest parameter files) by the other.
    const bool v1005 = fo.nFileCode == kFileCodePar && fo.nFileVer == 0x1005;

    // The whole file is checked before the set changes: a damaged file
    // leaves the set as it was.
    try {
        if (fileDefs) {
            DefPlan defs;
            int gi = 0, ki = 0;
            try {
                ParseDefinitions(name, v1005, showHidden, defs, gi, ki);
            } catch (const std::exception& e) {
                throw KivoError(Txt(1, "Load Config from Parameter File Error !") + ", At P" + std::to_string(gi) +
                                "-" + std::to_string(ki) + "\n\n" + e.what());
            }
        }
        ValPlan values;
        const int slots = fileDefs ? (fo.nDeviceType == static_cast<std::uint32_t>(DEV_K) ? 3 : 1) : gAxisCount.load();
        try {
            ParseValues(name, showHidden, slots, nullptr, values);
        } catch (const std::exception& e) {
            throw KivoError(Txt(14, "Load Para from File Error !") + "\n\n" + e.what());
        }
    } catch (const std::exception& e) {
        return failed(e.what());
    }

    bool stored = false;
    if (!Check_Ver_Exist(id, stored)) return failed(gLastError.get());
    bool foreign = false;
    if (!stored && !fileDefs) {
        PARA_CLASS newest;
        newest.SetDevice(id);
        if (!Find_Latest_Ver(&newest)) return failed(gLastError.get());
        id.firmware = newest.nLatestVer;
        foreign = true;
    }
    if (!Running(job)) return false;

    // Until the window has been told of the new definitions (their first
    // group), a failure or a Stop gives the set back as it was.
    PARA_CLASS before;
    before.CopyClass(*set);
    const std::int32_t oldLimit = set->nGpLimit, oldLatest = set->nLatestVer, oldParaVer = set->nParaVer;
    const int oldAxes = gAxisCount.load();
    const int announced = m_groupEvents;
    auto restore = [&] {
        if (m_groupEvents != announced) return;
        set->CopyClass(before);
        set->nGpLimit = oldLimit;
        set->nLatestVer = oldLatest;
        set->nParaVer = oldParaVer;
        gAxisCount = oldAxes;
    };
    // Each step takes the job code over from the one before: a Stop (job
    // code 0) that lands in between is never overwritten.
    auto handOver = [&](int from, int to) {
        int expected = from;
        return Command.compare_exchange_strong(expected, to) && !Terminated();
    };
    set->DeleteAllocation();
    set->SetDevice(id);
    set->bForeignVer = foreign;
    if (foreign) set->nLatestVer = id.firmware;  // the version whose definitions the set gets
    // The values keep the version they were saved from.
    set->nParaVer = fo.nParaVer;
    if (!Check_Ver_Exist(set->Device, stored)) {
        restore();
        return failed(gLastError.get());
    }

    int sub = PJOB_LOAD_CONFIG;
    bool fromDrive = false;
    if (fileDefs) {
        sub = PJOB_LOAD_CONFIG_1005;
    } else if (stored) {
        sub = PJOB_LOAD_CONFIG;
    } else if (gOnLine.load() && gDevice.series == set->Device.series && gDevice.subtype == set->Device.subtype &&
               gDevice.firmware == set->Device.firmware) {
        if (FormOpen(FormId::ScopeALL)) {
            restore();
            return failed(GetGlobalSysMsg(1, "Scope is Running!"));
        }
        sub = PJOB_READ_CONFIG;
        fromDrive = true;
    } else {
        set->bForeignVer = true;
        set->nLatestVer = set->Device.firmware;
    }
    if (!handOver(job, sub)) {
        restore();
        return false;  // stopped
    }
    bool ok = false;
    if (fileDefs) {
        ok = v1005 ? Load_Config_from_ParFile_V1005() : Load_Config_from_ParFile();
    } else if (fromDrive) {
        ChainFlag = 0;
        ok = Read_Config_from_Drv();
        // The drive read has posted its own failure event.
        if (!ok) ownEvent = false;
    } else {
        set->nGpLimit = fo.nVisibleGrp + (showHidden ? fo.nHiddenGrp : 0);
        ok = gCfgFromDB.load() == 1 ? Open_Config_from_DB() : Open_Config_from_CFI();
    }
    if (Command.load() != sub || Terminated()) {
        restore();
        return false;  // stopped
    }
    if (!ok) {
        restore();
        return failed(gLastError.get());
    }
    if (!handOver(sub, PJOB_LOAD_PAR)) return false;  // stopped

    struct KeepFrom {
        const PARA_CLASS*& p;
        ~KeepFrom() { p = nullptr; }
    } keepFrom{m_keepFrom = &before};
    if (!Load_Para_from_ParFile()) {
        if (Command.load() != PJOB_LOAD_PAR) return false;  // cancelled
        return failed(gLastError.get());
    }
    return true;
}

}  // namespace kivo
