// Checks that a shown window is usable on a 1366 x 768 laptop screen (work
// area 1366 x 695): every control inside its window and its parent, every
// caption wide (and high) enough for its text, every table and tree cell wide
// enough for its text at the width its column opens with, no control covering
// a sibling or squashed below what its layout needs, no caption under a
// button's picture, no dark text on a dark fill, no control cut at a scroll
// area's edge where the window had room to open large enough to show it, no
// status bar text of more than one line, the
// window and its minimum size inside the work area, and no Chinese, Japanese
// or Korean text in the English interface.
//
//   #include "WindowFit.h"
//   for (const std::string& f : kivo::test::CheckWindowFit(window)) ADD_FAILURE() << f;
//
// Link kivo_window_fit. Under the offscreen platform, give the screen its
// size with kivo::test::UseLaptopScreen() before the QApplication is made
// (or use tests/WindowFitMain.cpp as the test's main).
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace kivo::test {

// The screen the windows must be usable on, and the part of it left to
// windows by a task bar.
inline constexpr int kScreenWidth = 1366;
inline constexpr int kScreenHeight = 768;
inline const QRect kWorkArea{0, 0, 1366, 695};

// What a finding is about; an allowance names one of these.
enum class FitRule {
    Outside,          // a control reaches past its window's edge
    OutsideParent,    // a control reaches past its parent's edge
    TextCut,          // a caption is narrower (or lower) than its text
    Overlap,          // two sibling controls cover each other
    WindowTooLarge,   // the window reaches past the work area
    MinimumTooLarge,  // the window cannot be made small enough for the work area
    CjkText,          // Chinese, Japanese or Korean text in the English interface
    Placeholder,      // a caption shows a designer's default name or a text key
    NoCaption,        // a button, or a check box with no label beside it, that says nothing
    CellCut,          // a table's or tree's cell is narrower (or lower) than its text
    ScrollCut,        // a control cut at its scroll area's edge, though the window had room to show it
    CaptionUnderPicture,  // a button's picture leaves its caption no room and is drawn over it
    DarkOnDark,       // text that hardly stands out from the dark fill behind it
    Squashed,         // a control given less room than what is laid in it needs
    StatusTall,       // a status bar line taller than one line of text, taking room from the content
    RoomUnused,       // a table's columns end well short of its view, and none takes the rest
};
const char* FitRuleName(FitRule rule);

// A finding that is not a fault: a control drawn beyond its box on purpose,
// for example. `window` and `control` match a class name or an objectName
// ("" matches any); `why` says why it is not a fault and is required.
struct FitAllowance {
    std::string window;
    std::string control;
    FitRule rule;
    std::string why;
};

struct FitOptions {
    QRect workArea = kWorkArea;
    // MDI children: the window area their minimum size must fit (the main
    // window's MDI area with its panes closed); empty: the MDI area as it is.
    QSize windowArea;
    std::vector<FitAllowance> allow;
    // Rows and columns of an item view looked at for text.
    int maxViewRows = 400;
    // Also find tables whose columns leave their view's room unused
    // (FitRule::RoomUnused); off unless a test asks, as windows that have not
    // been looked at for it yet would fail.
    bool columnRoom = false;
};

// Checks a shown top-level window or MDI child (the QMdiSubWindow or the form
// inside it) and returns one readable line per finding; empty when it fits.
// An MDI child must lie inside its MDI area (in a direction the area does not
// scroll) and be able to shrink into the window area.
std::vector<std::string> CheckWindowFit(QWidget* window, const FitOptions& options = {});

// True when `text` holds a Chinese, Japanese or Korean character (ideographs,
// CJK punctuation, kana, hangul, full-width forms such as U+FF1A).
bool HasCjk(const QString& text);

// Makes the offscreen platform's screen 1366 x 768: call before the
// QApplication is made. Leaves another platform as it is.
void UseLaptopScreen();

}  // namespace kivo::test
