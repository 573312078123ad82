/*
 * Opens font faces through the host font engine and hands them out by way of the application's
 * font pool. InitFreeType has to succeed before a face can be opened. The creators build a font,
 * open its face from a record, an installed family or a file, and give it to the pool. FindOrLoad
 * searches that pool first and loads on a miss. The size setters, the glyph cache on the face and
 * the remembered drawn rows depend on one another: a new size drops the cache, and ReleaseFace
 * resets the lot before another face is loaded.
 */
#include "framework/text/font/zCFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/host/fonts.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/text/font/zGlyphCache.h"

namespace {

// The engine is started once per process; the flag stands for the library handle.
int32_t gFreeTypeStarted = 0;
// Every start counts (two applications may live in one process, as tests make them):
// the engine stops with the last, since stopping it frees every face still open.
int32_t gFreeTypeUsers = 0;

// Built at the first call and kept for the process, so the returned reference stays valid.
const zCString& HelveticaName() {
    static const zCString name(u"Helvetica");
    return name;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundHalfAway(double value) { return int32_t(std::lround(value)); }

}  // namespace

// The cache owns its images. Entries not drawn yet hold null, which delete accepts.
void DeleteGlyphCache(zGlyphCache* cache) {
    if (!cache) return;
    for (int32_t i = 0; i < cache->size; ++i) delete cache->data[i].image;
    delete cache;
}

// The key function must be in place before the first lookup or insertion, as the dictionary
// compares pairs through it.
zCFont::zCFont() : zCResourceObject(kFontTag) { kerning.SetKeyFunction(&zCFont::CompareKerning, nullptr); }

zCFont::~zCFont() { ReleaseFace(); }

// A later call just adds a user. A failed start leaves flag and count at zero, so the next call
// tries again. Pair each successful call with one DoneFreeType.
zResult zCFont::InitFreeType() {
    if (gFreeTypeStarted) {
        ++gFreeTypeUsers;
        return kSuccess;
    }
    if (host::GetFonts().Start() != 0) return kCreateObjectError;
    gFreeTypeStarted = 1;
    gFreeTypeUsers = 1;
    return kSuccess;
}

void zCFont::DoneFreeType() {
    if (!gFreeTypeStarted) return;
    // With two users the first call brings the count to 1 and returns; the second brings it to 0
    // and stops the engine.
    if (--gFreeTypeUsers > 0) return;
    host::GetFonts().Stop();
    gFreeTypeStarted = 0;
}

int32_t zCFont::HasFreeType() { return gFreeTypeStarted; }

// The old face goes before the new record is looked for, so a failed load leaves the font without
// a face, not with its former one. A failed lookup is passed on to LoadRecord, which returns it
// before touching the stream.
zResult zCFont::LoadFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    ReleaseFace();
    zResourceSource source;
    zResourceRecord record;
    const zResult located = LocateResource(this, kFontTag, id, file, directory, &source, &record);
    return LoadRecord(located, source.stream, record.end);
}

// Same steps as LoadFromRes, with the record found by its name.
zResult zCFont::LoadFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    ReleaseFace();
    zResourceSource source;
    zResourceRecord record;
    const zResult located = LocateResource(this, kFontTag, name, file, directory, &source, &record);
    return LoadRecord(located, source.stream, record.end);
}

// The payload: a 32-bit byte count, then a font file, read no further than the record.
zResult zCFont::LoadRecord(zResult located, zCStream* stream, int64_t end) {
    if (located != kSuccess) return located;
    int32_t size = 0;
    int64_t position = 0;
    // The record is rebuilt from its end alone, which is enough to bound the read of the count.
    zResult result = ReadRecordI32(stream, zResourceRecord{0, kFontTag, end}, &size);
    if (result == kSuccess) result = stream->GetPosition64(&position);
    // The count must fit in what is left of the record: with the end at 1000 and the position at
    // 104, up to 896 bytes are accepted. A negative count is refused here, before it is cast to
    // unsigned for Resize.
    if (result == kSuccess && (size < 0 || size > end - position)) result = kResourceReadError;
    if (result != kSuccess) {
        ReportError(kResourceReadError, "Font load size failed.");
        return result;
    }
    if (!fontData.Resize(uint32_t(size), 0)) {
        ReportError(kOutOfMemory, "Not enough memory to load font");
        return kOutOfMemory;
    }
    if (size > 0) {
        result = stream->ReadBytes(fontData.data, size);
        if (result != kSuccess) {
            ReportError(kResourceReadError, "Font failed to load from resources.");
            return result;
        }
    }
    // The face sits behind a slot of its own. If opening fails, the slot is removed again, so
    // after a load a non-null `face` means an open face.
    face = new (std::nothrow) host::FontFace*(nullptr);
    if (!face) return kOutOfMemory;
    *face = gFreeTypeStarted ? host::GetFonts().OpenMemory(fontData.data, fontData.count) : nullptr;
    if (!*face) {
        delete face;
        face = nullptr;
        ReportError(kCreateObjectError, "Font failed to create from loaded resources.");
        return kCreateObjectError;
    }
    return kSuccess;
}

// The pool must accept the font for the call to succeed. Until then this function owns it and
// deletes it on failure; `out` is written just on success.
zResult zCFont::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory, zCFont** out) {
    auto* font = new zCFont;
    if (!font) return kOutOfMemory;
    zResult result = font->LoadFromRes(id, file, directory);
    if (result == kSuccess) {
        // Without an application or a font pool the call fails, since FindOrLoad could not find a
        // font kept elsewhere.
        CResourcePool* pool = gApplication ? gApplication->GetResourcePool(kFontPoolKind) : nullptr;
        result = pool ? pool->Add(font) : kGenericFailure;
    }
    if (result != kSuccess) {
        delete font;
        return result;
    }
    if (out) *out = font;
    return kSuccess;
}

// Works as CreateFromRes does, with the same ownership, for a record found by name.
zResult zCFont::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory,
                                    zCFont** out) {
    auto* font = new zCFont;
    if (!font) return kOutOfMemory;
    zResult result = font->LoadFromResByName(name, file, directory);
    if (result == kSuccess) {
        CResourcePool* pool = gApplication ? gApplication->GetResourcePool(kFontPoolKind) : nullptr;
        result = pool ? pool->Add(font) : kGenericFailure;
    }
    if (result != kSuccess) {
        delete font;
        return result;
    }
    if (out) *out = font;
    return kSuccess;
}

// Pools a new font around an opened face (or, with `font` given, one already loaded)
// under the requested name and id.
zResult zCFont::Adopt(zCFont* font, host::FontFace* opened, const zCString& name, uint32_t id, zCFont** out) {
    // Callers pass either an opened face or a loaded font, not both. In both cases the object
    // passed belongs to this function from here on, so it is closed or deleted on failure too.
    if (!font) font = new zCFont;
    if (!font) {
        host::GetFonts().Close(opened);
        return kOutOfMemory;
    }
    if (opened) {
        font->face = new (std::nothrow) host::FontFace*(opened);
        if (!font->face) {
            // The font has no slot yet, so its destructor would not close the face; it is closed
            // by hand. Once the slot exists, deleting the font is enough.
            host::GetFonts().Close(opened);
            delete font;
            return kOutOfMemory;
        }
    }
    CResourcePool* pool = gApplication ? gApplication->GetResourcePool(kFontPoolKind) : nullptr;
    if (!pool || pool->Add(font) != kSuccess) {
        delete font;
        return kCreateObjectError;
    }
    font->resourceId = id;
    font->name = name;
    if (out) *out = font;
    return kSuccess;
}

// Tries the family as installed, then the Helvetica record of the system resources, then an
// installed Helvetica. A success therefore does not mean that the family itself exists.
zResult zCFont::CreateFromSystem(const zCString& family, uint32_t id, zCFont** out) {
    if (!gFreeTypeStarted) return kCreateObjectError;
    host::Fonts& fonts = host::GetFonts();
    const char* converted = family.ToSystemCString();
    std::string path;
    int32_t index = 0;
    host::FontFace* opened = nullptr;
    if (converted && fonts.FindFamily(converted, &path, &index) == 0) opened = fonts.OpenFile(path, index);
    if (!opened) {
        // The shipped Helvetica record stands in before any installed Helvetica.
        auto* stand = new zCFont;
        if (!stand) return kOutOfMemory;
        if (gApplication && gApplication->GetSystemResourceStream() &&
            stand->LoadFromResByName(HelveticaName(), nullptr, nullptr) == kSuccess)
            return Adopt(stand, nullptr, family, id, out);
        delete stand;
        if (fonts.FindFamily("Helvetica", &path, &index) == 0) opened = fonts.OpenFile(path, index);
    }
    if (!opened) return kCreateObjectError;
    return Adopt(nullptr, opened, family, id, out);
}

zResult zCFont::CreateFromFile(const zCString& path, const zCString& fontName, uint32_t id, zCFont** out) {
    if (!gFreeTypeStarted) return kCreateObjectError;
    zCFRef reference(path);
    const zFSRef* file = reference.GetFSRef();
    host::FontFace* opened = file ? host::GetFonts().OpenFile(file->path, 0) : nullptr;
    if (!opened) return kCreateObjectError;
    return Adopt(nullptr, opened, fontName, id, out);
}

// Without an engine or application `*out` is left untouched; on later failures it is null, from
// the lookup that missed.
zResult zCFont::FindOrLoad(zCFont** out, const zCString& name) {
    if (!gFreeTypeStarted || !gApplication) return kCreateObjectError;
    auto find = [&]() { return dynamic_cast<zCFont*>(gApplication->FindResourceByName(kFontPoolKind, name)); };
    if ((*out = find())) return kSuccess;
    // The new font is looked up again rather than taken from the creator, so success also proves
    // that later calls will find it by this name.
    if (gApplication->GetSystemResourceStream() && CreateFromResByName(name, nullptr, nullptr) == kSuccess)
        return (*out = find()) ? kSuccess : kResourceNotFound;
    const zResult result = CreateFromSystem(name, 0);
    if (result != kSuccess) return result;
    return (*out = find()) ? kSuccess : kCreateObjectError;
}

// Sizes go to the host in 1/64 units at 72 dpi, where a point equals a pixel: 12 points at scale
// 1.5 give width 1152 and height 768. The same size and scale return early, which keeps the glyph
// cache.
zResult zCFont::SetCharSize(float points, float scale) {
    if (!face || !*face) return kCreateObjectError;
    if (points == pointSize && scale == horizontalScale) {
        pixelSize = -1;
        return kSuccess;
    }
    // Cached images and advances belong to the old size, so they go before the size changes.
    ReleaseGlyphCache();
    const int64_t width = RoundHalfAway(double(points * scale * 64.0f));
    const int64_t height = RoundHalfAway(double(points * 64.0f));
    if (host::GetFonts().SetCharSize(*face, width, height, 72) != 0) return kCreateObjectError;
    pointSize = points;
    horizontalScale = scale;
    // Of the two sizes just one is in force and the other is -1, so a change from points to pixels
    // or back does not match the early return by accident.
    pixelSize = -1;
    return kSuccess;
}

// The pixel counterpart of SetCharSize. The scale affects the width alone: 16 pixels at 0.8 give
// width 13 (12.8 rounded) and height 16.
zResult zCFont::SetPixelSizes(int32_t pixels, float scale) {
    if (!face || !*face) return kCreateObjectError;
    if (pixels == pixelSize && scale == horizontalScale) {
        pointSize = -1.0f;
        return kSuccess;
    }
    ReleaseGlyphCache();
    const int32_t width = RoundHalfAway(double(float(pixels) * scale));
    if (host::GetFonts().SetPixelSizes(*face, width, pixels) != 0) return kCreateObjectError;
    pixelSize = pixels;
    horizontalScale = scale;
    pointSize = -1.0f;
    return kSuccess;
}

// A result of 1 means that the table lacks the pair, which lets the caller turn to another source
// of kerning.
zResult zCFont::GetKerning(host::FontFace* onFace, int32_t left, int32_t right, int32_t* value) const {
    if (kerning.size == 0 || !onFace) return 1;
    CKerning key;
    key.left = left;
    key.right = right;
    const int32_t index = kerning.GetIndexOfElement(&key);
    if (index < 0) return 1;
    host::FontMetrics metrics;
    host::GetFonts().GetMetrics(onFace, &metrics);
    // The face's current scale turns font units into 1/64 pixels, so the size must be set first.
    // The sum below rounds to whole pixels: 40 becomes 64, 31 becomes 0 and -40 becomes -64.
    const int64_t scaled = host::MulFix(kerning.data[index]->value, metrics.xScale);
    *value = int32_t((scaled + 32) & ~int64_t(63));
    return kSuccess;
}

zResult zCFont::GetKerning(int32_t left, int32_t right, int32_t* value) const {
    return GetKerning(face ? *face : nullptr, left, right, value);
}

// A pair already present gets the new value, so a key occurs once. ReleaseFace empties the table
// and a load begins with it, so pairs have to be added after loading.
zResult zCFont::AddKerning(int32_t left, int32_t right, int32_t value) {
    CKerning key;
    key.left = left;
    key.right = right;
    const int32_t index = kerning.GetIndexOfElement(&key);
    if (index >= 0) {
        kerning.data[index]->value = value;
        return kSuccess;
    }
    auto* pair = new (std::nothrow) CKerning;
    if (!pair) return kOutOfMemory;
    pair->left = left;
    pair->right = right;
    pair->value = value;
    const zResult result = kerning.AddKey(pair);
    if (result != kSuccess) delete pair;
    return result;
}

// Orders by left, then by right, with the larger value giving -1. Comparing instead of subtracting
// avoids overflow.
int32_t zCFont::CompareKerning(CKerning* a, CKerning* b, void*) {
    if (a->left != b->left) return a->left > b->left ? -1 : 1;
    if (a->right != b->right) return a->right > b->right ? -1 : 1;
    return 0;
}

// Nulls the slot after deleting, so that the renderer's next measurement starts a new cache.
void zCFont::ReleaseGlyphCache() {
    if (!face || !*face) return;
    DeleteGlyphCache(static_cast<zGlyphCache*>((*face)->clientData));
    (*face)->clientData = nullptr;
}

// The cache hangs on the face, so it is freed before the face is closed; fontData is emptied last
// because a face opened from memory may still read it.
void zCFont::ReleaseFace() {
    if (face) {
        ReleaseGlyphCache();
        if (*face) host::GetFonts().Close(*face);
        delete face;
        face = nullptr;
    }
    fontData.Resize(0, 0);
    // With both sizes at -1 the next size call does not match and sets the size on the new face.
    pixelSize = -1;
    pointSize = -1.0f;
    horizontalScale = 1.0f;
    for (int32_t i = 0; i < kerning.size; ++i) delete kerning.data[i];
    kerning.RemoveAll();
    // The remembered rows were measured on the old face.
    drawnRows_.clear();
}

void zCFont::GetDrawnRows(int32_t* above, int32_t* below) {
    *above = 0;
    *below = 0;
    if (!face || !*face) return;
    // The key is the pair of sizes and the scale. Both sizes are compared, as the one not in force
    // is -1.
    for (const CDrawnRows& rows : drawnRows_) {
        if (rows.pixelSize == pixelSize && rows.pointSize == pointSize && rows.scale == horizontalScale) {
            *above = rows.above;
            *below = rows.below;
            return;
        }
    }
    host::Fonts& fonts = host::GetFonts();
    int64_t top = 0;
    int64_t bottom = 0;
    for (uint32_t c = 0x20; c < uint32_t(kGlyphCacheSize); ++c) {
        const uint32_t glyph = fonts.GlyphIndex(*face, c);
        int64_t up = 0;
        int64_t down = 0;
        if (!glyph || fonts.GlyphExtent(*face, glyph, &up, &down) != 0) continue;
        // The maxima start at 0, so a glyph wholly on one side of the baseline does not shrink the
        // other. They are rounded up to whole pixels below: 705/64 gives 12 rows.
        top = std::max(top, up);
        bottom = std::max(bottom, down);
    }
    *above = int32_t((top + 63) >> 6);
    *below = int32_t((bottom + 63) >> 6);
    drawnRows_.push_back(CDrawnRows{pixelSize, pointSize, horizontalScale, *above, *below});
}

// Follows the order of CreateFromSystem without adding a font to the pool.
zCString zCFont::GetSystemFontName(const zCString& family) {
    if (!gFreeTypeStarted) return zCString(u"");
    std::string path;
    int32_t index = 0;
    const char* converted = family.ToSystemCString();
    if (converted && host::GetFonts().FindFamily(converted, &path, &index) == 0) return family;
    // Loading into a local font proves that the record opens; its destructor releases the face on
    // return.
    zCFont probe;
    if (gApplication && gApplication->GetSystemResourceStream() &&
        probe.LoadFromResByName(HelveticaName(), nullptr, nullptr) == kSuccess)
        return HelveticaName();
    if (host::GetFonts().FindFamily("Helvetica", &path, &index) == 0) return HelveticaName();
    return zCString(u"");
}

zResult zCFont::GetSystemFontPath(const char* family, char path[256]) {
    std::string found;
    int32_t index = 0;
    if (!family || host::GetFonts().FindFamily(family, &found, &index) != 0 || found.size() > 255)
        return kCreateObjectError;
    // Copies the terminating zero as well, hence the limit of 255 bytes. On failure the buffer is
    // untouched.
    std::memcpy(path, found.c_str(), found.size() + 1);
    return kSuccess;
}
