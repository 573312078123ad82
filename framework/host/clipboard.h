#pragma once
// The system clipboard's plain text. Text goes in and comes out as UTF-16.

#include <cstdint>
#include <string>

namespace host {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's text in `text`: 0, with an empty text when the clipboard holds no
    // text; 5 when memory runs out (text then empty).
    virtual int32_t GetText(std::u16string* text) = 0;
    // Empties the clipboard and puts the text on it: 0, or 5 when the clipboard refuses.
    virtual int32_t SetText(const std::u16string& text) = 0;
};

// The backend in use: the one last installed, else one that keeps the text inside this
// process; never null.
Clipboard& GetClipboard();
// Installs a backend (the window shell's, or a test's fake) and returns the one it
// replaces, null for the default; null restores the default.
Clipboard* SetClipboard(Clipboard* clipboard);

}  // namespace host
