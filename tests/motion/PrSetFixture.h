// An R7 parameter set with the path tables, made from the simulated drive's
// own definition tables (what a definition reader would get from it).
#pragma once

#include <cstdint>
#include <map>

#include "DriveSim.h"
#include "params/Para_ds.h"

namespace kivo::test {

inline constexpr std::int32_t kPrFirmware = 1040;

// `set` becomes the visible groups of an R7 of `firmware` at their defaults.
inline void BuildR7Set(PARA_CLASS& set, std::int32_t firmware = kPrFirmware) {
    sim::SimConfig cfg;
    cfg.series = 4;
    cfg.firmware = firmware;
    const sim::CDriveSim drive(cfg);
    const auto defs = drive.Definitions();
    const int groups = drive.VisibleGroups();
    std::map<int, int> counts;
    for (const auto& d : defs) counts[d.group] = std::max(counts[d.group], d.index + 1);
    set.DeleteAllocation();
    set.SetDevice(DeviceID{3, 4, 0, firmware, 0, 0});
    set.SetGroupTotal(groups);
    set.nVisibleGpNo = groups;
    set.nHiddenGpNo = 0;
    for (int g = 0; g < groups; ++g) set.SetGroupCount(g, counts[g]);
    set.AllocateGroups();
    for (const auto& d : defs) {
        CPara_Info* rec = set.GetPara(d.group, d.index);
        rec->LoadDefinition(d.block.data(), true);
        rec->nGroup = d.group;
        rec->nIndex = d.index;
        rec->nDispGroup = d.group;
    }
    for (auto& m : set.asPrMemo) m.clear();
}

}  // namespace kivo::test
