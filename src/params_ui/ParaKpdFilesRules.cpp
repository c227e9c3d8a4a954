/*
 * Turns the raw header words of a keypad ROM block into the texts of a grid row, and holds the
 * popup rule and the naming of written files. The functions work from their arguments and constant
 * tables alone.
 */
#include "params_ui/ParaKpdFilesRules.h"

#include <cstdio>

#include "shell/Common.h"

namespace kivo {

// Searches for the pair, because a code has no meaning without its J type: code 3 is 400W for J
// type 1 but 500W for J type 2.
std::string KpdPowerText(int jType, int power) {
    struct P {
        int j, code;
        const char* text;
    };
    static const P kTable[] = {
        {1, 0, "50W"},     {1, 1, "100W"},  {1, 2, "200W"},  {1, 3, "400W"},  {1, 4, "750W"},  {1, 5, "1KW"},
        {1, 6, "1.5KW"},   {1, 7, "2KW"},   {1, 8, "3KW"},   {1, 9, "4KW"},   {1, 10, "5KW"},  {1, 11, "7.5KW"},
        {1, 103, "400W"},  {1, 110, "5KW"}, {2, 2, "200W"},  {2, 3, "500W"},  {2, 4, "750W"},  {2, 5, "1KW"},
        {2, 6, "1.5KW"},   {2, 7, "2KW"},   {2, 8, "3KW"},   {2, 9, "4KW"},   {2, 10, "5KW"},  {2, 104, "750W"},
        {2, 106, "1.5KW"}, {2, 107, "2KW"}, {2, 108, "3KW"}, {2, 109, "4KW"}, {2, 110, "5KW"}, {3, 3, "300W"},
        {3, 4, "600W"},    {3, 5, "900W"},  {3, 6, "1.2KW"}, {3, 7, "2KW"},   {3, 8, "3KW"},   {3, 9, "4.5KW"},
        {4, 11, "7KW"},    {4, 12, "11KW"}, {4, 13, "15KW"},
    };
    for (const P& p : kTable)
        if (p.j == jType && p.code == power) return p.text;
    return "--";
}

// Each word is checked on its own, so a bad one spoils only its part of the file name. With all
// three bad and the name "07" the result is "XXXXX - 07". A power inside its range but without a
// table entry for the J type gives "--".
KPD_ROW KpdRowTexts(const std::uint16_t (&words)[5], const char* name, const std::string& emptyText) {
    KPD_ROW r;
    if (words[0] != 0x5A5A) {
        r.drive = r.jType = r.watt = "----";
        r.fileName = emptyText;
        return r;
    }
    r.used = true;
    // Signed words: a negative one is outside its table as well.
    const int drv = static_cast<std::int16_t>(words[1]);
    const int j = static_cast<std::int16_t>(words[2]);
    const int power = static_cast<std::int16_t>(words[3]);
    const bool drvOk = drv >= 0 && drv < 4, jOk = j >= 0 && j < 3, powerOk = power >= 0 && power < 13;
    r.drive = drvOk ? kKeypadSeriesNames[drv] : "XXXXX";
    r.jType = jOk ? kKeypadInertiaCodes[j] : "X";
    r.watt = powerOk ? KpdPowerText(j, power) : "XXXX";
    r.fileName = std::string(drvOk ? kKeypadSeriesLetters[drv] : "X") + (jOk ? r.jType : "X") +
                 (powerOk ? r.watt : "XXX") + " - " + std::string(name ? name : "").substr(0, 2);
    return r;
}

bool KpdPopupAllowed(int x, int firstColumnsWidth, int selectedColumn, std::int32_t keypadType, bool rowUsed) {
    return x >= firstColumnsWidth && selectedColumn == 4 && keypadType == 0x30800 && rowUsed;
}

std::string KpdWriteName(int row) {
    // The second remainder keeps negative rows in 0 to 99: 7 gives "07", 112 gives "12" and -1
    // gives "99".
    char t[8];
    std::snprintf(t, sizeof t, "%02d", ((row % 100) + 100) % 100);
    return t;
}

}  // namespace kivo
