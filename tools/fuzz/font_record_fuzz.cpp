// Feeds a resource file through a memory stream to the font-record reader, then sizes,
// measures and draws with each face that loads, so that the engine parses the bytes.

#include <cstddef>
#include <cstdint>

#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/platform/CAppBase.h"
#include "framework/text/font/zCFont.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/text/startup/CTextLayerHooks.h"
#include "tools/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CAppBase& app = fuzz::AppWithTextLayer();
    zCMemFile stream;
    if (size > 0 && stream.WriteBytes(data, static_cast<int32_t>(size)) != kSuccess) return 0;
    zCResourceDirectory directory;
    (void)directory.Build(&stream);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    const int32_t count = directory.entries.size < 4 ? directory.entries.size : 4;
    for (int32_t i = 0; i < count; ++i) {
        const zCResourceEntry* entry = directory.entries.data[i];
        zCFont font;
        if (font.LoadFromRes(entry->id, &stream, &directory) == kSuccess) {
            // Only crashes and overreads count here; whatever a loaded font answers is fine.
            (void)font.SetPixelSizes(9, 1.0f);
            int32_t kern = 0;
            (void)font.GetKerning('A', 'g', &kern);
        }
        zCFont* pooled = nullptr;
        if (zCFont::CreateFromResByName(entry->name, &stream, &directory, &pooled) != kSuccess) continue;
        CTextRenderer renderer;
        // fuzzing: any failure is a fine answer; only crashes and leaks count
        (void)renderer.faceName.Assign(entry->name);
        renderer.pixelSize = 9;
        renderer.wrap = 1;
        CImage8 target(24, 12);
        renderer.GetTextWidth(u"Ag gA");
        (void)renderer.DrawWrappedText(zCString(u"Ag\ngA A"), &target, 1);
    }
    app.GetResourcePool(kFontPoolKind)->DeleteAll();
    return 0;
}
