// Writing the layer stack as a layered Photoshop file: header, resources, one record per
// layer entry, each entry's channels rendered alone, then the merged image as raw planes.

#include <cmath>
#include <cstring>

#include "app/core/CoreMessages.h"
#include "app/core/file/LayeredPsd.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayerBase.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/text/zCString.h"
#include "framework/imagefiles/psd/PsdBytes.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

using psd::Code;
using psd::WriteBE16;
using psd::WriteBE32;
using psd::WriteU8;

namespace {

// Index = mode.
constexpr uint32_t kModeKeys[27] = {
    Code("norm"), Code("dark"), Code("lite"), Code("hue "), Code("sat "), Code("colr"), Code("lum "),
    Code("mul "), Code("scrn"), Code("diss"), Code("over"), Code("hLit"), Code("sLit"), Code("diff"),
    Code("smud"), Code("div "), Code("idiv"), Code("lbrn"), Code("lddg"), Code("vLit"), Code("lLit"),
    Code("pLit"), Code("hMix"), Code("scrn"), Code("lbrn"), Code("mul "), Code("pass"),
};

// The layer flags: 8 always, 2 when hidden.
constexpr uint8_t kFlagBase = 8;
constexpr uint8_t kFlagHidden = 2;

// Null is accepted too, so callers can pass canvas.displayImage straight in.
bool HasPixels(const CImage* image) { return image && image->pixels && image->width > 0 && image->height > 0; }

// Writes the value at an earlier position and comes back.
zResult PatchBE32(zCStream* stream, int64_t at, uint32_t value) {
    // The current position is kept and restored so that later writes carry on at the end instead
    // of over the data behind the patched field. A failed step leaves the stream wherever it
    // stood, so a caller must stop writing on any error.
    int64_t here = 0;
    zResult r = stream->GetPosition64(&here);
    if (r == kSuccess) r = stream->Seek(at);
    if (r == kSuccess) r = WriteBE32(stream, value);
    if (r == kSuccess) r = stream->Seek(here);
    return r;
}

// The Pascal name in the system encoding, padded with zeros to a multiple of 4 bytes
// including its length byte; an empty name is one blank.
zResult WritePascalName(zCStream* stream, const zCString& name) {
    // The zeroed buffer supplies the padding. The longest case, 255 bytes of text plus the length
    // byte, is 256 and already a multiple of 4, so it fits.
    uint8_t bytes[260] = {};
    const zCString shown = name.Length() > 0 ? name : zCString(u" ");
    // Copied at once: the conversion buffer is shared by the whole process.
    const char* text = shown.ToSystemCString();
    size_t length = text ? std::strlen(text) : 0;
    if (length > 255) length = 255;
    bytes[0] = static_cast<uint8_t>(length);
    if (length) std::memcpy(bytes + 1, text, length);
    // Rounds text plus length byte up to 4: a 1-byte name takes 4 bytes, a 4-byte name takes 8.
    const size_t total = (length + 1 + 3) & ~size_t{3};
    return stream->WriteBytes(bytes, static_cast<int32_t>(total));
}

// '8BIM' 'luni': the character count and the name as UTF-16 big-endian.
zResult WriteUnicodeName(zCStream* stream, const zCString& name) {
    const int32_t n = name.Length();
    zResult r = WriteBE32(stream, Code("8BIM"));
    if (r == kSuccess) r = WriteBE32(stream, Code("luni"));
    // The block's length covers the 4-byte count and two bytes per character, not the key before
    // it: a name of 3 characters gives 10.
    if (r == kSuccess) r = WriteBE32(stream, static_cast<uint32_t>(4 + 2 * n));
    if (r == kSuccess) r = WriteBE32(stream, static_cast<uint32_t>(n));
    for (int32_t i = 0; r == kSuccess && i < n; ++i) r = WriteBE16(stream, static_cast<uint16_t>(name[i]));
    return r;
}

// The record's extra data: no mask, no blending ranges, the names, the divider.
zResult WriteExtraData(zCMemFile& extra, const CLayerBase& entry, uint32_t key) {
    const zCString name = entry.GetName();
    // Two zero lengths stand for the absent mask and blending ranges. The format reads these parts
    // by position, so they must come before the names.
    zResult r = WriteBE32(&extra, 0);
    if (r == kSuccess) r = WriteBE32(&extra, 0);
    if (r == kSuccess) r = WritePascalName(&extra, name);
    if (r == kSuccess) r = WriteUnicodeName(&extra, name);
    const int32_t kind = entry.GetKind();
    // Entries other than paint layers are group markers and carry a divider block. Its 12 bytes
    // are the kind, the '8BIM' signature and the blend key, so adding a field means changing that
    // length.
    if (r == kSuccess && kind != kLayerKindPaint) {
        r = WriteBE32(&extra, Code("8BIM"));
        if (r == kSuccess) r = WriteBE32(&extra, Code("lsct"));
        if (r == kSuccess) r = WriteBE32(&extra, 12);
        if (r == kSuccess) r = WriteBE32(&extra, static_cast<uint32_t>(kind));
        if (r == kSuccess) r = WriteBE32(&extra, Code("8BIM"));
        if (r == kSuccess) r = WriteBE32(&extra, key);
    }
    return r;
}

// Scales 0..1 to 0..255, rounding halves away from zero: 0.5 gives 127.5 and then 128. A value
// that is not finite, or whose scaled result does not fit a signed 32-bit integer, gives 0.
// Otherwise the low eight bits are kept, so 2.0 gives 510 and then 254.
uint8_t OpacityByte(float opacity) {
    if (!std::isfinite(opacity)) return 0;
    const double scaled = std::round(static_cast<double>(opacity) * 255.0);
    if (scaled >= 2147483647.0 || scaled <= -2147483648.0) return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(scaled) & 0xFF);
}

// The shared resolution record from the backbone's resolution (16.16, truncated).
zResult TakeResolution(CCanvas& canvas) {
    float resolution = 75.0f;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgProjectResolution, &canvas, &resolution)) return r;
    // 16.16 fixed point: the default of 75 becomes 75 * 65536 = 4915200. The negated comparison
    // below also catches NaN, which would be undefined to convert to an integer.
    double fixed = static_cast<double>(resolution) * 65536.0;
    // A resolution the field cannot hold is kept to the field's range.
    if (!(fixed > 0.0)) fixed = 0.0;
    if (fixed > 4294967295.0) fixed = 4294967295.0;
    const uint32_t value = static_cast<uint32_t>(fixed);
    gPsdResolution = PsdResolutionInfo{value, 1, 5, value, 1, 5};
    return kSuccess;
}

// Renders the display as the painting shows when it goes.
class DisplayRestore {
public:
    explicit DisplayRestore(CCanvas& canvas) : canvas_(canvas) {}
    // Runs on each way out of the enclosing block, early error returns included. A destructor has
    // no way to report a failure, so the result is dropped.
    ~DisplayRestore() { (void)canvas_.RenderFull(-1, 1); }
    DisplayRestore(const DisplayRestore&) = delete;
    DisplayRestore& operator=(const DisplayRestore&) = delete;

private:
    CCanvas& canvas_;
};

// Writes one compression word, 0 for raw, and then the whole red plane, the whole green and the
// whole blue. A pixel word 0xFF102030 puts 0x10, 0x20 and 0x30 into the three planes; its top byte
// is left out, in line with the three channels the file header declares.
zResult WriteMergedImage(zCStream* stream, CImage& image) {
    CImNav nav(&image, nullptr);
    if (!nav.valid) return kOutOfMemory;
    CMemBlock row(static_cast<uint32_t>(nav.width));
    if (!row.data) return kOutOfMemory;
    zResult r = WriteBE16(stream, 0);
    for (int32_t shift : {16, 8, 0}) {
        for (int32_t y = 0; r == kSuccess && y < nav.height; ++y) {
            const uint32_t* words = reinterpret_cast<const uint32_t*>(nav.Row(y));
            for (int32_t x = 0; x < nav.width; ++x) row.data[x] = static_cast<uint8_t>(words[x] >> shift);
            r = stream->WriteBytes(row.data, nav.width);
        }
    }
    return r;
}

}  // namespace

// A mode outside the table is written as normal. Three keys serve two modes each, so the mapping
// cannot be fully reversed.
uint32_t PsdBlendKeyForMode(int32_t mode) { return mode >= 0 && mode <= 26 ? kModeKeys[mode] : Code("norm"); }

// Searches from the end of the table: mode 8 is written as 'scrn' and read back as 23, 17 comes
// back as 24 and 7 as 25. An unknown key gives 0, the normal mode.
int32_t PsdBlendModeForKey(uint32_t key) {
    // The later of two modes sharing a key is the one read.
    for (int32_t mode = 26; mode >= 0; --mode)
        if (kModeKeys[mode] == key) return mode;
    return 0;
}

// First of two passes over the entries. It writes the fixed-size fields and names of one entry and
// notes in records where each channel's length field lies, since those lengths are not known until
// WritePsdLayerChannels has rendered the entry. The array grows when index lies past its end.
zResult WritePsdLayerRecord(zCStream* stream, int32_t index, CCanvas& canvas, zCArray<PsdLayerRecord>& records) {
    CLayerBase* entry = canvas.layerManager.GetLayer(index);
    if (!entry || index < 0) return kBadParameter;
    if (records.size <= index)
        if (zResult r = records.SetSize(index + 1)) return r;
    // The reference stays valid because records is not resized again in this call.
    PsdLayerRecord& record = records.data[index];
    if (zResult r = record.channels.SetSize(4)) return r;
    const int32_t width = canvas.width;
    const int32_t height = canvas.height;
    record.bounds.Set(0, 0, width, height);
    // The rectangle goes out as top, left, bottom, right, so height comes before width. Each
    // entry, group markers included, covers the whole canvas.
    zResult r = WriteBE32(stream, 0);
    if (r == kSuccess) r = WriteBE32(stream, 0);
    if (r == kSuccess) r = WriteBE32(stream, static_cast<uint32_t>(height));
    if (r == kSuccess) r = WriteBE32(stream, static_cast<uint32_t>(width));
    if (r == kSuccess) r = WriteBE16(stream, 4);
    for (int32_t c = 0; r == kSuccess && c < 4; ++c) {
        PsdChannelInfo& channel = record.channels.data[c];
        // The ids run -1, 0, 1, 2 for alpha, red, green and blue; -1 is stored as 0xFFFF. The
        // channel data must later follow in this same order.
        channel.id = static_cast<int16_t>(c - 1);
        channel.length = 0;
        int64_t at = 0;
        r = WriteBE16(stream, static_cast<uint16_t>(channel.id));
        if (r == kSuccess) r = stream->GetPosition64(&at);
        // Position of the zero written next, which the second pass overwrites with the real
        // length.
        channel.lengthPos = static_cast<uint64_t>(at);
        if (r == kSuccess) r = WriteBE32(stream, 0);
    }
    if (r) return r;
    record.blendKey = PsdBlendKeyForMode(entry->GetBlendMode());
    record.opacity = OpacityByte(entry->GetOpacity());
    record.flags = static_cast<uint8_t>(kFlagBase | (entry->GetVisible() ? 0 : kFlagHidden));
    record.sectionType = entry->GetKind() == kLayerKindPaint ? 0u : static_cast<uint32_t>(entry->GetKind());
    record.name = entry->GetName();
    // Built in memory first because its byte count stands in front of it in the record.
    zCMemFile extra;
    if ((r = WriteExtraData(extra, *entry, record.blendKey))) return r;
    const int64_t extraSize = extra.GetSize();
    r = WriteBE32(stream, Code("8BIM"));
    if (r == kSuccess) r = WriteBE32(stream, record.blendKey);
    if (r == kSuccess) r = WriteU8(stream, record.opacity);
    // The zero after the opacity is the clipping byte, and the one after the flags is filler; both
    // are needed to keep the fields behind them in place.
    if (r == kSuccess) r = WriteU8(stream, 0);
    if (r == kSuccess) r = WriteU8(stream, record.flags);
    if (r == kSuccess) r = WriteU8(stream, 0);
    if (r == kSuccess) r = WriteBE32(stream, static_cast<uint32_t>(extraSize));
    if (r == kSuccess) r = stream->WriteBytes(extra.GetBlock()->data, static_cast<int32_t>(extraSize));
    return r;
}

// Second pass: renders one entry by itself into the canvas's display image, then writes its four
// channels and fills in the lengths its record left open. The record must have been written to the
// same stream before. The display is left showing this entry, so the caller has to render it again
// afterwards.
zResult WritePsdLayerChannels(zCStream* stream, int32_t index, CCanvas& canvas, zCArray<PsdLayerRecord>& records) {
    if (index < 0 || index >= records.size || records.data[index].channels.size < 4) return kBadParameter;
    if (zResult r = canvas.RenderFull(index, 0)) return r;
    if (!HasPixels(canvas.displayImage)) return kOutOfMemory;
    CImNav nav(canvas.displayImage, nullptr);
    if (!nav.valid) return kOutOfMemory;
    PsdLayerRecord& record = records.data[index];
    const uint64_t raw = static_cast<uint64_t>(nav.width) * static_cast<uint64_t>(nav.height);
    for (int32_t c = 0; c < 4; ++c) {
        // Each channel takes the smaller form, and a tie goes to raw. For 100 x 50 pixels raw is
        // 5000 bytes: a packed size of 1200 is written with length 1202, a packed size of 5000 as
        // raw with length 5002. The extra 2 is the compression word, which the length field
        // counts.
        const uint32_t packedSize = CalcPackBitsChannelSize(nav, c);
        const bool packed = packedSize < raw;
        const uint64_t length = (packed ? packedSize : raw) + 2;
        if (length > UINT32_MAX) return kBadParameter;
        record.channels.data[c].length = static_cast<uint32_t>(length);
        zResult r = PatchBE32(stream, static_cast<int64_t>(record.channels.data[c].lengthPos),
                              static_cast<uint32_t>(length));
        if (r == kSuccess) r = WriteBE16(stream, packed ? 1 : 0);
        if (r == kSuccess) r = WritePackBitsChannel(stream, nav, c, packed ? 1 : 0);
        if (r) return r;
    }
    return kSuccess;
}

// Writes the sections in file order, going back to fill in lengths that become known later, so the
// stream must be able to seek. An error stops at once and leaves what was already written in the
// stream.
zResult WriteLayeredPsd(zCStream* stream, CCanvas& canvas, CProjectInfo* /*request*/) {
    if (!stream) return kBadParameter;
    CImage* composite = canvas.displayImage;
    if (!HasPixels(composite)) return kOutOfMemory;
    // Paintings reach 32000 pixels a side; the format holds 30000.
    if (canvas.width > kPsdMaxSide || canvas.height > kPsdMaxSide || composite->width > kPsdMaxSide ||
        composite->height > kPsdMaxSide)
        return kBadParameter;
    static const uint8_t kReserved[6] = {};
    zResult r = WriteBE32(stream, Code("8BPS"));
    if (r == kSuccess) r = WriteBE16(stream, 1);
    if (r == kSuccess) r = stream->WriteBytes(kReserved, 6);
    if (r == kSuccess) r = WriteBE16(stream, 3);
    if (r == kSuccess) r = WriteBE32(stream, static_cast<uint32_t>(canvas.height));
    if (r == kSuccess) r = WriteBE32(stream, static_cast<uint32_t>(canvas.width));
    if (r == kSuccess) r = WriteBE16(stream, 8);
    if (r == kSuccess) r = WriteBE16(stream, 3);
    // Length of the colour mode data, which is empty for an RGB file.
    if (r == kSuccess) r = WriteBE32(stream, 0);
    if (r) return r;
    if ((r = TakeResolution(canvas))) return r;

    zCPsdIO io;
    {
        // Collected in memory so that the total size can go out first. The composite must be used
        // here, before the layer passes render single entries into the display.
        zCMemFile resources;
        for (uint16_t id : {uint16_t{1005}, uint16_t{1037}, uint16_t{1034}, uint16_t{1036}})
            if ((r = io.WriteImageResource(&resources, id, composite))) return r;
        const int64_t size = resources.GetSize();
        r = WriteBE32(stream, static_cast<uint32_t>(size));
        if (r == kSuccess && size > 0) r = stream->WriteBytes(resources.GetBlock()->data, static_cast<int32_t>(size));
        if (r) return r;
    }

    CLayerManager& layers = canvas.layerManager;
    const int32_t count = layers.CountAll();
    // Two nested lengths are reserved as zeros: the layer and mask section, and inside it the
    // layer info. Both are patched once the channels are out.
    int64_t sectionStart = 0;
    int64_t infoStart = 0;
    r = stream->GetPosition64(&sectionStart);
    if (r == kSuccess) r = WriteBE32(stream, 0);
    if (r == kSuccess) r = stream->GetPosition64(&infoStart);
    if (r == kSuccess) r = WriteBE32(stream, 0);
    if (r == kSuccess) r = WriteBE16(stream, static_cast<uint16_t>(count));
    if (r) return r;
    zCArray<PsdLayerRecord> records;
    if ((r = records.SetSize(count))) return r;
    // The format wants all records together before the first channel data, hence two loops instead
    // of one.
    for (int32_t i = 0; i < count; ++i)
        if ((r = WritePsdLayerRecord(stream, i, canvas, records))) return r;
    {
        DisplayRestore restore(canvas);
        for (int32_t i = 0; i < count; ++i)
            if ((r = WritePsdLayerChannels(stream, i, canvas, records))) return r;
        int64_t infoEnd = 0;
        r = stream->GetPosition64(&infoEnd);
        // A length does not count its own 4 bytes. With sectionStart 996, infoStart 1000 and
        // infoEnd 5004 the info length is 4000; the empty global mask length written next moves
        // the end to 5008, and the section length becomes 4008.
        if (r == kSuccess) r = PatchBE32(stream, infoStart, static_cast<uint32_t>(infoEnd - infoStart - 4));
        if (r == kSuccess) r = WriteBE32(stream, 0);
        int64_t sectionEnd = 0;
        if (r == kSuccess) r = stream->GetPosition64(&sectionEnd);
        if (r == kSuccess) r = PatchBE32(stream, sectionStart, static_cast<uint32_t>(sectionEnd - sectionStart - 4));
        if (r) return r;
        // The display still holds the last entry rendered alone, so it is rendered anew before the
        // merged image is taken from it. The image pointer is fetched again instead of reusing the
        // composite from the start.
        if ((r = canvas.RenderFull(-2, 1))) return r;
        if (!HasPixels(canvas.displayImage)) return kOutOfMemory;
        r = WriteMergedImage(stream, *canvas.displayImage);
    }
    return r;
}
