#pragma once

// The key steps of the byte view with 16 bytes per line and a page of 256 bytes, for a file
// longer than a page (1000 bytes), one exactly a page long (256) and one shorter (100 bytes). The unit tests run them through
// ApplyKey, the widget tests through real key events on the view.

#include "platform/Afx.h"

#include "view/PageLayout.h"

#include <ostream>

// What a step has to repaint: nothing, the caret alone, or the page (rebuilt and painted).
enum class Repaint { None, Caret, Page };

struct KeyCase {
    const char* name;
    FileOffset length;
    FileOffset top;
    int caret;
    unsigned vk;
    bool ctrl;
    FileOffset wantTop;
    int wantCaret;
    Repaint repaint;
};

inline std::ostream& operator<<(std::ostream& os, const KeyCase& c)
{
    return os << c.name;
}

inline constexpr int kCaseBytesPerLine = 16;
inline constexpr int kCasePageBytes = 256;

inline constexpr KeyCase kKeyCases[] = {
    // A file of 1000 bytes: the last page starts at 744.
    {"LeftAtOffset0", 1000, 0, 0, VK_LEFT, false, 0, 0, Repaint::None},
    {"RightMovesTheCaret", 1000, 0, 0, VK_RIGHT, false, 0, 1, Repaint::Caret},
    {"LeftOnTheFirstByteScrollsBackALine", 1000, 32, 0, VK_LEFT, false, 16, 15, Repaint::Page},
    {"UpOnTheFirstLineScrollsBackALine", 1000, 32, 5, VK_UP, false, 16, 5, Repaint::Page},
    {"DownOnTheLastLineScrollsALine", 1000, 0, 250, VK_DOWN, false, 16, 250, Repaint::Page},
    {"RightOnTheLastByteScrollsALine", 1000, 0, 255, VK_RIGHT, false, 16, 240, Repaint::Page},
    {"DownPastTheEndGoesToTheLastByte", 1000, 736, 250, VK_DOWN, false, 744, 255, Repaint::Page},
    {"RightOnTheFilesLastByte", 1000, 744, 255, VK_RIGHT, false, 744, 255, Repaint::None},
    {"PageDownNearTheEnd", 1000, 600, 10, VK_NEXT, false, 744, 255, Repaint::Page},
    {"PageDownKeepsThePlaceOnThePage", 1000, 488, 10, VK_NEXT, false, 744, 10, Repaint::Page},
    {"PageDownOnTheLastPage", 1000, 744, 10, VK_NEXT, false, 744, 255, Repaint::Caret},
    {"PageUpKeepsThePlaceOnThePage", 1000, 600, 10, VK_PRIOR, false, 344, 10, Repaint::Page},
    {"PageUpBeforeTheStart", 1000, 16, 40, VK_PRIOR, false, 0, 0, Repaint::Page},
    {"UpAfterFiveCtrlRight", 1000, 5, 14, VK_UP, false, 0, 0, Repaint::Page},
    {"HomeGoesToThePageLinesStart", 1000, 5, 20, VK_HOME, false, 5, 16, Repaint::Caret},
    {"EndGoesToThePageLinesEnd", 1000, 0, 20, VK_END, false, 0, 31, Repaint::Caret},
    {"CtrlRightMovesThePageByOneByte", 1000, 100, 20, VK_RIGHT, true, 101, 20, Repaint::Page},
    {"CtrlLeftMovesThePageBackByOneByte", 1000, 100, 20, VK_LEFT, true, 99, 20, Repaint::Page},
    {"CtrlRightOnTheLastPage", 1000, 744, 10, VK_RIGHT, true, 744, 255, Repaint::Caret},
    {"CtrlLeftAtTheStart", 1000, 0, 20, VK_LEFT, true, 0, 0, Repaint::Caret},
    {"CtrlEnd", 1000, 0, 0, VK_END, true, 744, 255, Repaint::Page},
    {"CtrlHome", 1000, 500, 30, VK_HOME, true, 0, 0, Repaint::Page},
    {"AnotherKeyChangesNothing", 1000, 100, 20, 'X', false, 100, 20, Repaint::None},
    // A file exactly one page long: no step may scroll, and a scroll that the page's end undoes
    // leaves the caret where it was rather than on the last byte.
    {"OnePageDownOnTheLastLine", 256, 0, 250, VK_DOWN, false, 0, 250, Repaint::None},
    {"OnePageCtrlRightChangesNothing", 256, 0, 40, VK_RIGHT, true, 0, 40, Repaint::None},
    {"OnePagePageDown", 256, 0, 10, VK_NEXT, false, 0, 255, Repaint::Caret},
    // A file of 100 bytes, shorter than a page.
    {"ShortDownToTheLastByte", 100, 0, 90, VK_DOWN, false, 0, 99, Repaint::Caret},
    {"ShortEndToTheLastByte", 100, 0, 97, VK_END, false, 0, 99, Repaint::Caret},
    {"ShortPageDown", 100, 0, 10, VK_NEXT, false, 0, 99, Repaint::Caret},
    {"ShortPageUp", 100, 0, 50, VK_PRIOR, false, 0, 0, Repaint::Caret},
    {"ShortCtrlRightChangesNothing", 100, 0, 40, VK_RIGHT, true, 0, 40, Repaint::None},
    {"ShortCtrlLeftGoesToTheStart", 100, 0, 40, VK_LEFT, true, 0, 0, Repaint::Caret},
    {"ShortCtrlEnd", 100, 0, 0, VK_END, true, 0, 99, Repaint::Caret},
};
