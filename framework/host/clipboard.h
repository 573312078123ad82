#pragma once
// The system clipboard: its plain text, and flavours (typed byte strings) put and read
// by type name. Text goes in and comes out as UTF-16. Type names are MIME-style texts
// ("image/png") or the program's own names, kept exactly as given.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// One flavour: the type's name and its bytes.
struct ClipboardFlavour {
    std::string type;
    std::vector<uint8_t> bytes;
};

// An image the toolkit decoded: width x height words 0xAARRGGBB, row after row, with
// the colour premultiplied by alpha.
struct ClipboardImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's text in `text`: 0, with an empty text when the clipboard holds no
    // text; 5 when memory runs out (text then empty).
    virtual int32_t GetText(std::u16string* text) = 0;
    // Empties the clipboard and puts the text on it: 0, or 5 when the clipboard refuses.
    virtual int32_t SetText(const std::u16string& text) = 0;
    // Empties the clipboard and puts every flavour on it at once, as one item: 0; 5 when
    // memory runs out; 1 when the clipboard refuses the item (there is none to put it
    // on, or the window system keeps it for another program).
    virtual int32_t PutFlavours(const std::vector<ClipboardFlavour>& flavours) = 0;
    // The type names the clipboard holds, in its own order (the toolkit may list names
    // of its own beside those put, text types among them): 0, or 5 when memory runs out.
    virtual int32_t ListTypes(std::vector<std::string>* types) = 0;
    // The bytes of one type: 0; 2 when the clipboard does not hold the type; 5 when
    // memory runs out. `bytes` is empty unless 0 is answered.
    virtual int32_t ReadFlavour(const std::string& type, std::vector<uint8_t>* bytes) = 0;
    // The toolkit's own decoding of an image held in a type not named in `skip`: 0; 2
    // when no image is held in a type it decodes; 12 when the picture is larger than the
    // largest picture (host::CheckPictureSize) or than the toolkit will allocate; 17 when
    // what is held in such a type cannot be decoded (damaged or cut short); 5 when memory
    // runs out.
    virtual int32_t ReadConvertedImage(const std::vector<std::string>& skip, ClipboardImage* image) = 0;
};

// The backend in use: the one last installed, else one that keeps everything inside
// this process; never null.
Clipboard& GetClipboard();
// Installs a backend (the window shell's, or a test's fake) and returns the one it
// replaces, null for the default; null restores the default.
Clipboard* SetClipboard(Clipboard* clipboard);
// The window system's clipboard, which works once the event loop has started; null in
// a build without a toolkit.
Clipboard* GetSystemClipboard();

}  // namespace host
