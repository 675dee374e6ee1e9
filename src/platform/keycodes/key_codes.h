// The system's key codes: what every back end turns a key press into and what the screens read.
// A leaf: it includes nothing, so the screen back ends and the keyboard both stand on it.
#pragma once

namespace krev::keys {

// Key codes. Control keys share codes with the keys they stand for (Ctrl+E is the up arrow).
enum Code : int {
  kF10 = -9, kF9 = -8, kF8 = -7, kF7 = -6, kF6 = -5, kF5 = -4, kF4 = -3, kF3 = -2, kF2 = -1,
  kHome = 1, kCtrlRight = 2, kPgDn = 3, kRight = 4, kUp = 5, kEnd = 6, kDel = 7,
  kTab = 9, kEnter = 13, kPgUp = 18, kLeft = 19, kIns = 22, kCtrlEnd = 23, kDown = 24,
  kCtrlLeft = 26, kEsc = 27, kF1 = 28, kCtrlHome = 29, kCtrlPgDn = 30, kCtrlPgUp = 31,
  kBackspace = 127, kClick = 151, kShiftTab = 271,
};

// Ctrl+letter: the letter's position in the alphabet (Ctrl+A = 1 ... Ctrl+Z = 26).
constexpr int ctrl(char letter) { return (letter | 0x20) - 'a' + 1; }
// A Ctrl+letter that a back end tells apart from the key whose code it shares (Ctrl+D from the
// right arrow): the screens that give such keys a meaning of their own (the browse window's
// Ctrl+A, Ctrl+D and Ctrl+X) read this code; everywhere else it is no key of the screen.
constexpr int kCtrlLetterBase = 1000;
constexpr int ctrl_letter(char letter) { return kCtrlLetterBase + ctrl(letter); }

}  // namespace krev::keys
