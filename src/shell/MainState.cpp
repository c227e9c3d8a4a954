/*
 * Holds the state shared with the main window and counts drive-link events by label. Count files
 * an event under its label or under "others" and tells the caller how to react. The map behind it
 * has no lock, so gCommStats must stay in one thread.
 */
#include "shell/MainState.h"

#include <cstdio>

namespace kivo {

DeviceID gDevice;
std::atomic<std::uint8_t> gScopeRunning{0};
std::atomic<int> gLanguageApplied{0};
std::atomic<bool> gOpenSettingsAtStart{false};
std::array<std::atomic<std::uint8_t>, static_cast<size_t>(FormId::Count)> gFormOpen{};
std::atomic<std::uint8_t> gGainPanelOn{0};
CCommStats gCommStats;

CCommStats::Result CCommStats::Count(int kind, int code) {
    Result r;
    ++m_total;
    auto label = [&](int c) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "APP_INF_%d.%02d", kind, c);
        ++m_counts[buf];
    };
    auto isOneOf = [&](std::initializer_list<int> codes) {
        for (int c : codes)
            if (c == code) return true;
        return false;
    };
    if (kind == 4) {
        r.portFailure = true;
        // Codes 11 to 13 share the labels of 1 to 3 but also set goOffline: code 12 counts as
        // "APP_INF_4.02".
        if (code == 1 || code == 11)
            label(1);
        else if (code == 2 || code == 12)
            label(2);
        else if (code == 3 || code == 13)
            label(3);
        else
            r.other = true;
        r.goOffline = code == 11 || code == 12 || code == 13;
    } else if (kind == 5 && isOneOf({9, 10, 16, 17})) {
        label(code);
    } else if (kind == 6 && isOneOf({1, 2, 3, 10, 11, 12, 13, 14, 17})) {
        label(code);
    } else {
        r.other = true;
    }
    if (r.other) ++m_counts["others"];
    return r;
}

std::uint32_t CCommStats::Get(const std::string& label) const {
    // find adds no entry, so asking for an unseen label leaves All() unchanged.
    auto it = m_counts.find(label);
    return it == m_counts.end() ? 0 : it->second;
}

void CCommStats::Clear() {
    m_total = 0;
    m_counts.clear();
}

}  // namespace kivo
