#pragma once
// A fake application whose system resource file is the packed resources/fonts/fonts.zrs,
// with the font engine started and the text gamma tables built; tests use only the faces
// shipped there.

#include <string>

#include "framework/core/stream/zCFile.h"
#include "framework/text/font/zCFont.h"
#include "framework/text/render/CTextRenderer.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/StreamBytes.h"

struct ShippedFonts {
    ShippedFonts() {
        // An engine that fails to start loads no face, which every test using one reports.
        (void)zCFont::InitFreeType();
        // As the application object builds them at start-up.
        BuildTextGammaTables(1.3f);
        // A missing font file shows as no fonts, which the tests check.
        (void)file.Open(TextPath(std::string(ZORVIK_RESOURCES_DIR) + "/fonts/fonts.zrf"), zCFile::kReadOnly);
        app.systemStream = &file;
    }
    ~ShippedFonts() {
        app.pools[kFontPoolKind].DeleteAll();
        zCFont::DoneFreeType();
    }
    zCFile file;
    FakeAppServices app;
};
