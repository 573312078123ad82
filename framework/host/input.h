#pragma once
// The pointer and the keyboard's modifiers as they are now, outside the event stream,
// and the system cursor over the program's windows. Everything runs on the event
// loop's thread.

#include <cstdint>
#include <vector>

namespace host {

// Modifier bits, as events carry them and GetModifiers answers.
enum : uint32_t {
    kModShift = 0x01,
    kModCtrl = 0x02,      // the Ctrl key
    kModAlt = 0x04,
    kModSuper = 0x08,     // the Super (logo) key
    kModCapsLock = 0x10,  // the caps lock is on
    kModKeypad = 0x20,    // the key lies on the keypad (key events only)
};

// A picture the program shows as its cursor: 0xAARRGGBB words (not premultiplied), row
// after row, and the pixel of it that sits on the pointer.
struct CursorPicture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    std::vector<uint32_t> pixels;
};

class Input {
public:
    virtual ~Input() = default;
    // The pointer on the screen; (0, 0) when it cannot be read.
    virtual void GetPointer(int32_t& x, int32_t& y) = 0;
    // Moves the pointer to the screen point; false when the window system refuses.
    virtual bool WarpPointer(int32_t x, int32_t y) = 0;
    // The modifier keys held now.
    virtual uint32_t GetModifiers() = 0;
    // The arrow over the program's windows, or no cursor at all; a repeated call
    // changes nothing (hides are never nested).
    virtual void SetCursorVisible(bool visible) = 0;
    // What shows while the arrow is hidden: a copy of the picture, or with null no
    // cursor at all (the start). A picture without pixels counts as null.
    virtual void SetCursorPicture(const CursorPicture* picture) = 0;
};

// The backend in use: the one last installed, else the toolkit's; never null.
Input& GetInput();
// Installs a backend (a test's fake) and returns the one it replaces, null for the
// default; null restores the default.
Input* SetInput(Input* input);

}  // namespace host
