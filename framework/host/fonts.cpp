/*
 * Keeps the one fonts backend the program shares, FreeTypeFonts unless another is installed.
 */
#include "framework/host/fonts.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/freetype/FreeTypeFonts.h"

namespace host {

namespace {
BackendSlot<Fonts, FreeTypeFonts> gFonts;
}  // namespace

Fonts& GetFonts() { return gFonts.Get(); }
Fonts* SetFonts(Fonts* fonts) { return gFonts.Set(fonts); }

int32_t Fonts::GlyphExtent(FontFace*, uint32_t, int64_t*, int64_t*) { return 1; }

int64_t MulFix(int64_t a, int64_t b) {
    // Halves round away from zero: -0x18000 times 1 gives -2, as 0x18000 gives 2.
    const int64_t product = a * b;
    const int64_t half = 0x8000;
    return product < 0 ? -((-product + half) >> 16) : (product + half) >> 16;
}

}  // namespace host
