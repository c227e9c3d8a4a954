// Operations on the slave-position texts of the cam editor's table grid: the
// batch input, Insert and Delete of one point, and the point text file. They
// work on the texts of points 0..N and either finish or change nothing. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

enum CamFastOp : int {
    kCamOpIncrease = 0,
    kCamOpDecrease,
    kCamOpAdd,
    kCamOpSub,
    kCamOpMul,
    kCamOpDiv,
    kCamOpCopy,
    kCamOpExchange,
};

struct CamFastInput {
    std::string from = "0", to = "10", offset = "1", interval = "1", start = "5";
    int op = kCamOpAdd;
};

// The dialog's own check of its range fields (texts of CAM_FastInput_F).
bool CamCheckFastRange(const CamFastInput& in, std::string& err);
// The batch input on `ys` (the Y texts of points 0..N). Every new text is
// computed first; on a failure (a range, a text that is no number, "/" by 0)
// nothing changes and `err` holds the reason.
bool CamApplyFastInput(std::vector<std::string>& ys, const CamFastInput& in, std::string& err);

// One point more before point `at` (empty texts) or point `at` removed; the
// new size must keep 5..720 areas, else nothing changes.
bool CamInsertPoint(std::vector<std::string>& master, std::vector<std::string>& ys, int at, std::string& err);
bool CamDeletePoint(std::vector<std::string>& master, std::vector<std::string>& ys, int at, std::string& err);

// Import: the values of `bytes` into points from..to (all: 0..N). A value ends
// at any of , ; CR LF blank Tab (and `extraSeparator` when it is "|" or ",");
// a value that no separator follows is dropped, 0xFF ends the data. Every
// value is checked first (a number, at most 99 bytes, a range from 0 up); on a
// failure nothing changes. `full` is set when the values did not all fit.
bool CamImportPoints(std::vector<std::string>& ys, const std::string& bytes, bool all, const std::string& fromText,
                     const std::string& toText, const std::string& extraSeparator, bool& full, std::string& err);
// The export's bytes: each text of from..to followed by the separator.
// `separatorIndex` 0 Tab, 1 CR LF, 2 blank, 3 "|", 4 ","; -1: `typed`.
bool CamExportPoints(const std::vector<std::string>& ys, bool all, const std::string& fromText,
                     const std::string& toText, int separatorIndex, const std::string& typed, bool onlyInteger,
                     std::string& bytes, std::string& err);

// Slave pulses per revolution for the gear P1-45 / P1-44: "Error!" when a text
// is no number or P1-44 is 0.
std::string CamGearPu(const std::string& p145, const std::string& p144);

}  // namespace kivo
