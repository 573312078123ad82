#pragma once
// The main backdrop's keyboard shortcuts as rows: the key, the modifiers it asks to be
// held or not, the interface language it asks for, and what it does. The key handler
// walks the rows in order and runs the first that matches, so the rows of one key read
// as "if ... else if ..."; a key without a row is left unhandled.

#include <cstdint>
#include <span>

#include "app/core/app/LanguageIds.h"
#include "framework/widgets/shell/WidgetKeys.h"

class CPGXBackdrop;

// The keys of the shortcuts that WidgetKeys.h does not name, as the window's key events
// give them.
enum : int32_t {
    kKeyApostrophe = 39,
    kKeyCaret = 94,
    kKeyTilde = 126,
    kKeySharpS = 0xDF,
    kKeyF4 = -245,
    kKeyF5 = -244,
    kKeyF6 = -243,
    kKeyF7 = -242,
    kKeyF8 = -241,
};

// Control with a letter arrives as the letter's place in the alphabet.
constexpr int32_t ControlKey(char letter) { return letter - 'a' + 1; }

// The modifiers held with a key, as bits.
enum : uint8_t { kHeldCommand = 1, kHeldShift = 2, kHeldOption = 4 };

// The two language ids whose keyboards move some keys; 0 in a row: any language.
constexpr uint32_t kGermanLanguageId = kLanguageGerman;
constexpr uint32_t kLayoutLanguageId = kLanguageJapanese;
constexpr uint32_t kAnyLanguage = 0;

struct KeyPress {
    int32_t key = 0;
    uint8_t held = 0;
    uint32_t language = 0;
};

struct ShortcutKey {
    int32_t code;
    // A small letter that also matches its capital.
    bool eitherCase;
};
constexpr ShortcutKey KeyCode(int32_t code) { return {code, false}; }
constexpr ShortcutKey Letter(char letter) { return {letter, true}; }

// The modifiers that must be held and those that must not; the others are not looked at.
struct ShortcutModifiers {
    uint8_t held;
    uint8_t notHeld;
};
constexpr ShortcutModifiers kAnyModifiers{0, 0};
constexpr ShortcutModifiers kCommand{kHeldCommand, 0};
constexpr ShortcutModifiers kNoCommand{0, kHeldCommand};
constexpr ShortcutModifiers kShift{kHeldShift, 0};
constexpr ShortcutModifiers kShiftCommand{kHeldShift | kHeldCommand, 0};
constexpr ShortcutModifiers kOption{kHeldOption, 0};

struct ShortcutRow {
    ShortcutKey key;
    ShortcutModifiers modifiers;
    uint32_t language;
    // The key handler's result; null: the key is taken and nothing happens.
    int32_t (*action)(CPGXBackdrop& backdrop, const KeyPress& press);
};

// A character of 0x80 to 0xFF arrives as its code or, read through a signed char, as
// -128 to -1 (no mapped key lies there); the rows name the code.
constexpr int32_t ShortcutKeyCode(int32_t key) { return key >= -128 && key < 0 ? key + 256 : key; }

constexpr bool Matches(const ShortcutRow& row, const KeyPress& press) {
    const int32_t code = ShortcutKeyCode(press.key);
    const bool key = code == row.key.code || (row.key.eitherCase && code == row.key.code - 'a' + 'A');
    return key && (press.held & row.modifiers.held) == row.modifiers.held && (press.held & row.modifiers.notHeld) == 0 &&
           (row.language == kAnyLanguage || row.language == press.language);
}

// The first row of the table that takes the press; null when none does.
constexpr const ShortcutRow* FindShortcut(std::span<const ShortcutRow> rows, const KeyPress& press) {
    for (const ShortcutRow& row : rows)
        if (Matches(row, press)) return &row;
    return nullptr;
}
