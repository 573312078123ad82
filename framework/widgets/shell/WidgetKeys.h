#pragma once
// Key codes the window hands to widgets: characters arrive as their UTF-16 code units
// (8 backspace, 9 tab, 13 return); keys without a character are mapped to these.

#include <cstdint>

enum : int32_t {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyEnter = 13,  // the keypad's Enter
    kKeyEscape = 27,
    kKeyForwardDelete = 127,
    kKeyLeftArrow = -256,
    kKeyRightArrow = -255,
    kKeyUpArrow = -254,
    kKeyDownArrow = -253,
    kKeyHome = -252,
    kKeyEnd = -251,
    kKeyPageUp = -250,
    kKeyPageDown = -249,
    kKeyF1 = -248,  // F1 .. F11 run up to -238
    kKeyF11 = -238,
};

// Modifier codes, and the space bar the tools ask about, for the shell's key-state
// query.
enum : int32_t {
    kKeyShift = 129,
    kKeyControl = 130,
    kKeyOption = 131,
    kKeyRightOption = 132,
    kKeyCommand = 133,
    kKeyCapsLock = 134,
    kKeySpace = 143,
};
