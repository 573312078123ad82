// The application's clipboard operations, over the host's clipboard.

#include <string>

#include "framework/host/clipboard.h"
#include "framework/imagefiles/ClipboardImages.h"
#include "framework/shell/CAppMac.h"

zResult CAppMac::PutClipboardText(const zCString& text) {
    const char16_t* units = text.Data();
    const std::u16string value = units ? std::u16string(units, static_cast<size_t>(text.Length())) : std::u16string();
    return host::GetClipboard().SetText(value) == 0 ? kSuccess : kOutOfMemory;
}

zResult CAppMac::GetClipboardText(zCString* text) {
    std::u16string units;
    if (host::GetClipboard().GetText(&units) != 0) return kOutOfMemory;
    if (!text || units.empty()) return kSuccess;
    // Assign stops at the first zero unit, as the text ends there.
    return text->Assign(units.c_str()) == kSuccess ? kSuccess : kOutOfMemory;
}

zResult CAppMac::PutClipboardImage(CImage* image) { return ::PutClipboardImage(image); }

zResult CAppMac::GetClipboardImage(CImage* image) { return ::GetClipboardImage(image); }
