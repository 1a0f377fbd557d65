#pragma once

#include <QtGlobal>

// Key codes of the US layout, as the shortcut tables store them: the tables
// read better with names for the keys.
namespace UsKeyCode {

enum : quint16 {
    kA = 0,
    kS = 1,
    kD = 2,
    kH = 4,
    kG = 5,
    kV = 9,
    kQ = 12,
    kE = 14,
    kT = 17,
    kP = 35,
    kReturn = 36,
    kL = 37,
    kJ = 38,
    kK = 40,
    kN = 45,
    kM = 46,
    kTab = 48,
    kSpace = 49,
    kBacktick = 50,
    kBackspace = 51,
    kEscape = 53,
    kKeypadStar = 67,
    kKeypadPlus = 69,
    kKeypadEnter = 76,
    kKeypadMinus = 78,
    kF5 = 96,
    kF6 = 97,
    kF7 = 98,
    kF3 = 99,
    kF8 = 100,
    kF9 = 101,
    kInsert = 114,
    kHome = 115,
    kPageUp = 116,
    kForwardDelete = 117,
    kF4 = 118,
    kEnd = 119,
    kF2 = 120,
    kPageDown = 121,
    kF1 = 122,
    kLeft = 123,
    kRight = 124,
    kDown = 125,
    kUp = 126,
};

}  // namespace UsKeyCode
