#pragma once
// A font resource: one face opened from a 'font' record, an installed family or a font
// file, the size last set on it and a table of kerning pairs. Fonts are shared through
// the application's font pool (kind 5); renderers find them by name and set the size
// they need before each use.

#include <cstdint>
#include <vector>

#include "framework/core/base/CMemBlockT.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCDictionary.h"
#include "framework/core/resource/zCResourceObject.h"

namespace host {
class FontFace;
}
class zCResourceDirectory;
class zCStream;

constexpr uint32_t kFontTag = 0x666F6E74;  // 'font'
constexpr int32_t kFontPoolKind = 5;

class zCFont : public zCResourceObject {
public:
    struct CKerning {
        virtual ~CKerning() = default;
        int32_t left = 0;
        int32_t right = 0;
        int32_t value = 0;  // font units
    };

    zCFont();
    ~zCFont() override;
    zCFont(const zCFont&) = delete;
    zCFont& operator=(const zCFont&) = delete;

    // The process-wide engine: 0, or kCreateObjectError when it cannot start.
    [[nodiscard]] static zResult InitFreeType();
    static void DoneFreeType();
    static int32_t HasFreeType();

    [[nodiscard]] virtual zResult LoadFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    [[nodiscard]] virtual zResult LoadFromResByName(const zCString& name, zCStream* file,
                                                    zCResourceDirectory* directory);

    // New pooled fonts; on failure nothing is pooled and the code is returned.
    [[nodiscard]] static zResult CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory,
                                               zCFont** out = nullptr);
    [[nodiscard]] static zResult CreateFromResByName(const zCString& name, zCStream* file,
                                                     zCResourceDirectory* directory, zCFont** out = nullptr);
    [[nodiscard]] static zResult CreateFromSystem(const zCString& family, uint32_t id, zCFont** out = nullptr);
    [[nodiscard]] static zResult CreateFromFile(const zCString& path, const zCString& fontName, uint32_t id,
                                                zCFont** out = nullptr);
    // The pooled font of that name: a 'font' record of the system resource file first,
    // then an installed family (Helvetica standing in for a missing one).
    [[nodiscard]] static zResult FindOrLoad(zCFont** out, const zCString& name);

    [[nodiscard]] zResult SetCharSize(float points, float scale);
    [[nodiscard]] zResult SetPixelSizes(int32_t pixels, float scale);

    // A pair's kerning in whole pixels (26.6): 0 when found, 1 when absent.
    [[nodiscard]] zResult GetKerning(host::FontFace* face, int32_t left, int32_t right, int32_t* value) const;
    [[nodiscard]] zResult GetKerning(int32_t left, int32_t right, int32_t* value) const;
    [[nodiscard]] zResult AddKerning(int32_t left, int32_t right, int32_t value);
    static int32_t CompareKerning(CKerning* a, CKerning* b, void* context);

    void ReleaseGlyphCache();
    void ReleaseFace();

    // How many whole pixels the characters the glyph cache covers reach above and below
    // the baseline at the size set, as hinting draws them (which may pass the face's
    // box). Both 0 when the face cannot tell. Kept per size, for fonts are shared
    // between sizes.
    void GetDrawnRows(int32_t* above, int32_t* below);

    // The family when installed, else "Helvetica" when available, else empty.
    static zCString GetSystemFontName(const zCString& family);
    // The path of an installed family's file (at most 255 bytes and a zero);
    // kCreateObjectError when absent.
    [[nodiscard]] static zResult GetSystemFontPath(const char* family, char path[256]);

    host::FontFace** face = nullptr;
    CMemBlockT<unsigned char> fontData;
    int32_t pixelSize = -1;
    float pointSize = -1.0f;
    float horizontalScale = 1.0f;
    zCDictionary<CKerning*> kerning;

private:
    struct CDrawnRows {
        int32_t pixelSize;
        float pointSize;
        float scale;
        int32_t above;
        int32_t below;
    };
    std::vector<CDrawnRows> drawnRows_;

    [[nodiscard]] zResult LoadRecord(zResult located, zCStream* stream, int64_t end);
    [[nodiscard]] static zResult Adopt(zCFont* font, host::FontFace* opened, const zCString& name, uint32_t id,
                                       zCFont** out);
};
