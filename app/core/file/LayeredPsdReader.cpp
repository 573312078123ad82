// Reading a layered or flat Photoshop file into a new document: the header sizes the
// document, the resources give the resolution, the layer records fill the layer entries
// (or the merged image fills the first one). Every length from the file is held against
// the bytes that remain before anything is read or allocated by it.

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/file/LayeredPsd.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/map/CPaintCellNav.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/text/zCString.h"
#include "framework/imagefiles/psd/PsdBytes.h"

using psd::Code;
using psd::ReadBE16;
using psd::ReadBE32;
using psd::ReadExact;
using psd::Remaining;
using psd::SeekWithin;
using psd::SmallestPackedRow;
using psd::SmallestRow;

namespace {

constexpr int32_t kMinSide = 50;
constexpr int32_t kMaxChannels = 24;
constexpr uint8_t kFlagHidden = 2;

// Compression kinds.
constexpr uint16_t kRaw = 0;
constexpr uint16_t kPackBits = 1;
constexpr uint16_t kZip = 2;
constexpr uint16_t kZipPredicted = 3;

zResult CompressionRefusal(uint16_t compression) {
    return compression == kZip || compression == kZipPredicted ? kNotImplemented : kInvalidFile;
}

// 17 unless `bytes` more bytes lie between the position and the end of the data.
zResult Need(zCStream* stream, int64_t bytes) {
    return bytes < 0 || Remaining(stream) < bytes ? kInvalidFile : kSuccess;
}

// Skips `bytes` bytes that must lie inside the data.
zResult Skip(zCStream* stream, int64_t bytes) {
    if (zResult r = Need(stream, bytes)) return r;
    return SeekWithin(stream, stream->Tell() + bytes);
}

// How one channel's sample changes a cell.
enum class Put { kAlpha, kRed, kGreen, kBlue, kGrey, kOpaqueGrey };

inline void PutSample(CPaintCell& cell, uint32_t v, Put put) {
    switch (put) {
        case Put::kAlpha: cell.colour = (cell.colour & 0x00FFFFFFu) | v << 24; break;
        case Put::kRed: cell.colour = (cell.colour & 0xFF00FFFFu) | v << 16; break;
        case Put::kGreen: cell.colour = (cell.colour & 0xFFFF00FFu) | v << 8; break;
        case Put::kBlue: cell.colour = (cell.colour & 0xFFFFFF00u) | v; break;
        case Put::kGrey: cell.colour = (cell.colour & 0xFF000000u) | v * 0x010101u; break;
        case Put::kOpaqueGrey: cell.colour = 0xFF000000u | v * 0x010101u; break;
    }
}

// Puts decoded rows into a paint layer's cells at an offset, clipped to the layer. The
// sample is the byte itself or the high byte of a 16-bit sample. Colour samples make
// the cells they write; a transparency sample of 0 makes none (a missing cell is empty).
class CellRows {
public:
    CellRows(CPaintCellMap* cells, int32_t left, int32_t top, int32_t bytesPerSample)
        : nav_(cells), left_(left), top_(top), step_(bytesPerSample) {}

    // kOutOfMemory when a tile a sample needs cannot be made: the layer would open without it.
    zResult Row(int32_t r, const uint8_t* in, int32_t width, Put put) {
        const int64_t y = int64_t{top_} + r;
        if (y < 0 || y >= nav_.height) return kSuccess;
        const int32_t x0 = std::max(0, -left_);
        const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(width, int64_t{nav_.width} - left_));
        if (x0 >= x1) return kSuccess;
        nav_.MoveTo(left_ + x0, static_cast<int32_t>(y));
        const uint8_t* sample = in + static_cast<int64_t>(x0) * step_;
        for (int32_t x = x0; x < x1; ++x, sample += step_) {
            const uint32_t v = *sample;
            const int32_t noCreate = put == Put::kAlpha && v == 0 ? 1 : 0;
            CPaintCell* cell = nav_.Next(noCreate);
            if (cell)
                PutSample(*cell, v, put);
            else if (!noCreate)
                return kOutOfMemory;
        }
        return kSuccess;
    }

private:
    CPaintCellNav nav_;
    int32_t left_;
    int32_t top_;
    int32_t step_;
};

// The channel's rows of a record: raw or PackBits inside the channel's data length.
zResult ReadChannelRows(zCStream* stream, int64_t dataBytes, int32_t width, int32_t height, int32_t bytesPerSample,
                        CMemBlock& row, CellRows& rows, Put put) {
    uint16_t compression = 0;
    if (zResult r = ReadBE16(stream, &compression)) return r;
    if (width <= 0 || height <= 0) return kSuccess;
    const int64_t rowBytes = int64_t{width} * bytesPerSample;
    if (compression == kRaw) {
        if (rowBytes * height > dataBytes) return kInvalidFile;
        for (int32_t r = 0; r < height; ++r) {
            if (zResult read = ReadExact(stream, row.data, rowBytes)) return read;
            if (zResult written = rows.Row(r, row.data, width, put)) return written;
        }
        return kSuccess;
    }
    if (compression != kPackBits) return CompressionRefusal(compression);
    if (int64_t{height} * 2 > dataBytes) return kInvalidFile;
    CMemBlockT<uint8_t> counts(static_cast<uint32_t>(height) * 2);
    if (!counts.data) return kOutOfMemory;
    if (zResult r = ReadExact(stream, counts.data, int64_t{height} * 2)) return r;
    // A row packed into fewer bytes than a whole row takes would leave cells to what
    // the row before it held.
    const int64_t fewest = SmallestPackedRow(rowBytes);
    int64_t packed = 0;
    for (int32_t r = 0; r < height; ++r) {
        const uint32_t count = uint32_t{counts.data[2 * r]} << 8 | counts.data[2 * r + 1];
        if (count < fewest) return kInvalidFile;
        packed += count;
    }
    if (packed > dataBytes - int64_t{height} * 2) return kInvalidFile;
    for (int32_t r = 0; r < height; ++r) {
        const uint32_t count = uint32_t{counts.data[2 * r]} << 8 | counts.data[2 * r + 1];
        if (zResult decoded = DecodePackBitsChannel(stream, row, bytesPerSample, count))
            return decoded == kStreamError ? kInvalidFile : decoded;
        if (zResult written = rows.Row(r, row.data, width, put)) return written;
    }
    return kSuccess;
}

// The entry at the index for a record of the kind (0 paint, else a divider): a missing
// entry is added at the end (a paint layer with the last entry current, so that it takes
// that layer's paper; a marker keeping the current one), and an entry of the other sort
// gets one of the right sort inserted before it, so that dividers never land on paint
// layers nor pixels on markers.
CLayerBase* EntryFor(CLayerManager& layers, int32_t index, int32_t kind, zResult& result) {
    result = kSuccess;
    CLayerBase* entry = layers.GetLayer(index);
    const bool paint = kind == kLayerKindPaint;
    if (entry && (entry->GetKind() == kLayerKindPaint) == paint) return entry;
    const int32_t count = layers.CountAll();
    const int32_t current = layers.currentIndex;
    if (!entry && paint && count > 0) layers.currentIndex = count - 1;
    result = layers.AddLayer(0, 0, kind, entry ? index : count);
    if (!paint) layers.currentIndex = current;
    if (result) return nullptr;
    entry = layers.GetLayer(index);
    if (!entry || (entry->GetKind() == kLayerKindPaint) != paint) result = kOutOfMemory;
    return result ? nullptr : entry;
}

Put PutForChannel(int16_t id) {
    switch (id) {
        case -1: return Put::kAlpha;
        case 0: return Put::kRed;
        case 1: return Put::kGreen;
        case 2: return Put::kBlue;
        default: return Put::kGrey;
    }
}

// The record's channels into the paint layer; channels of other ids are skipped.
zResult ImportChannels(zCStream* stream, CLayer& layer, const PsdLayerRecord& record, int32_t bytesPerSample) {
    const zCRect& b = record.bounds;
    const int64_t width = int64_t{b.right} - b.left;
    const int64_t height = int64_t{b.bottom} - b.top;
    if (width > kPsdMaxSide || height > kPsdMaxSide) return kInvalidFile;
    CMemBlock row(static_cast<uint32_t>(std::max<int64_t>(width, 1) * bytesPerSample));
    if (!row.data) return kOutOfMemory;
    CellRows rows(layer.GetCells(), b.left, b.top, bytesPerSample);
    bool transparency = false;
    for (int32_t c = 0; c < record.channels.size; ++c) {
        const PsdChannelInfo& channel = record.channels.data[c];
        const int64_t at = stream->Tell();
        if (zResult r = Need(stream, channel.length)) return r;
        transparency = transparency || channel.id == -1;
        if (channel.id >= -1 && channel.id <= 3 && channel.length >= 2) {
            if (zResult r = ReadChannelRows(stream, int64_t{channel.length} - 2, static_cast<int32_t>(width),
                                            static_cast<int32_t>(height), bytesPerSample, row, rows,
                                            PutForChannel(channel.id)))
                return r;
        }
        if (zResult r = SeekWithin(stream, at + channel.length)) return r;
    }
    if (!transparency) {
        // Opaque over the layer's own rectangle: a layer smaller than the document
        // leaves the rest of it clear.
        zCRect area = b;
        area.Intersect(layer.GetCells()->bounds);
        if (!area.IsEmpty()) {
            CPaintCellNav all(layer.GetCells(), &area);
            all.SetAlpha(255);
            if (all.dropped) return kOutOfMemory;
        }
    } else {
        layer.GetCells()->FreeEmptyTiles();
    }
    return layer.PrimeSurface(60);
}

// The tiles of the document a rectangle inside it touches.
int64_t TilesOver(const zCRect& area) {
    if (area.IsEmpty()) return 0;
    constexpr int32_t shift = CPaintCellMap::kTileShift;
    return (int64_t{(area.right - 1) >> shift} - (area.left >> shift) + 1) *
           (int64_t{(area.bottom - 1) >> shift} - (area.top >> shift) + 1);
}

int32_t KindOf(const PsdLayerRecord& record) {
    return record.sectionType >= 1 && record.sectionType <= 3 ? static_cast<int32_t>(record.sectionType)
                                                              : kLayerKindPaint;
}

// The record's settings on its entry.
void ApplyRecordSettings(CLayerBase& entry, const PsdLayerRecord& record) {
    entry.SetVisible((record.flags & kFlagHidden) ? 0 : 1);
    entry.SetOpacity(static_cast<float>(record.opacity) / 255.0f);
    zCString name = record.name;
    name.Trim(zCString(u"\t \n\r"));
    entry.SetName(name);
    entry.SetBlendMode(PsdBlendModeForKey(record.blendKey));
}

// The image resources, each read by the image-file services; 1005 gives the backbone
// the resolution.
zResult ReadResources(zCStream* stream, CCanvas& canvas) {
    zCPsdIO io;
    return WalkPsdResources(stream, [&](uint16_t id, int64_t bytes) {
        if (zResult r = io.ReadImageResource(stream, id, static_cast<uint32_t>(bytes))) return r;
        if (id == 1005 && bytes >= 16) {
            float resolution = static_cast<float>(gPsdResolution.hRes) / 65536.0f;
            Send(MsgTo::kBackbone, kMsgProjectResolution, &canvas, &resolution);
        }
        return zResult(kSuccess);
    });
}

// The layer and mask section; `imported` says whether layers came from it.
zResult ReadLayerSection(zCStream* stream, CCanvas& canvas, int32_t colourMode, int32_t bytesPerSample,
                         uint32_t& mergedAlpha, bool& imported) {
    imported = false;
    uint32_t length = 0;
    if (zResult r = ReadBE32(stream, &length)) return r;
    if (length == 0) return kSuccess;
    if (zResult r = Need(stream, length)) return r;
    const int64_t sectionEnd = stream->Tell() + length;
    if (length < 4) return kInvalidFile;
    uint32_t infoLength = 0;
    if (zResult r = ReadBE32(stream, &infoLength)) return r;
    const int64_t infoStart = stream->Tell();
    if (infoStart + infoLength > sectionEnd) return kInvalidFile;
    if (infoLength != 0) {
        zCArray<PsdLayerRecord> records;
        zCPsdIO io;
        if (zResult r = io.ReadLayerRecords(stream, records, colourMode, &mergedAlpha)) return r;
        if (stream->Tell() > infoStart + infoLength) return kInvalidFile;
        if (records.size > 0) {
            if (zResult r = ImportPsdLayers(stream, canvas, bytesPerSample, records)) return r;
            imported = true;
        }
        if (zResult r = SeekWithin(stream, infoStart + infoLength)) return r;
    }
    if (sectionEnd - stream->Tell() >= 4) {
        uint32_t maskLength = 0;
        if (zResult r = ReadBE32(stream, &maskLength)) return r;
        if (stream->Tell() + maskLength > sectionEnd) return kInvalidFile;
    }
    return SeekWithin(stream, sectionEnd);
}

}  // namespace

zResult WalkPsdResources(zCStream* stream, const std::function<zResult(uint16_t id, int64_t bytes)>& visit) {
    uint32_t length = 0;
    if (zResult r = ReadBE32(stream, &length)) return r;
    if (zResult r = Need(stream, length)) return r;
    const int64_t end = stream->Tell() + length;
    while (stream->Tell() < end) {
        uint32_t signature = 0;
        uint16_t id = 0;
        uint8_t nameLength = 0;
        if (end - stream->Tell() < 4 + 2 + 1) return kInvalidFile;
        if (zResult r = ReadBE32(stream, &signature)) return r;
        if (signature != Code("8BIM")) return kInvalidFile;
        if (zResult r = ReadBE16(stream, &id)) return r;
        if (zResult r = psd::ReadU8(stream, &nameLength)) return r;
        // The name and its length byte take an even number of bytes.
        const int64_t nameBytes = nameLength + ((nameLength & 1) ? 0 : 1);
        if (stream->Tell() + nameBytes + 4 > end) return kInvalidFile;
        if (zResult r = Skip(stream, nameBytes)) return r;
        uint32_t size = 0;
        if (zResult r = ReadBE32(stream, &size)) return r;
        if (size == 0) continue;
        const int64_t padded = (int64_t{size} + 1) & ~int64_t{1};
        const int64_t dataEnd = stream->Tell() + padded;
        // The last resource's padding may be missing.
        if (dataEnd > end + 1 || stream->Tell() + size > end) return kInvalidFile;
        if (zResult r = visit(id, std::min<int64_t>(padded, end - stream->Tell()))) return r;
        if (zResult r = SeekWithin(stream, std::min(dataEnd, end))) return r;
    }
    return SeekWithin(stream, end);
}

zResult WeighPsdLayerRecords(zCStream* stream, int32_t width, int32_t height, int32_t bytesPerSample,
                             const zCArray<PsdLayerRecord>& records) {
    std::vector<int8_t> kinds(static_cast<size_t>(std::max(records.size, 0)));
    for (int32_t i = 0; i < records.size; ++i)
        kinds[static_cast<size_t>(i)] = static_cast<int8_t>(KindOf(records.data[i]));
    if (GroupNestingDepth(kinds.data(), records.size) > kMaxGroupDepth) return kInvalidFile;
    // A paint record may make every tile its rectangle touches in the document whatever
    // its bytes (without a transparency channel it is made opaque over all of it), so the
    // bytes left must back what the records ask together.
    const zCRect document(0, 0, width, height);
    const int64_t channelBytes =
        std::max<int64_t>(1, int64_t{height} * SmallestRow(int64_t{width} * bytesPerSample));
    const int64_t allowed = TilesOver(document) * (2 + Remaining(stream) / channelBytes);
    int64_t asked = 0;
    for (int32_t i = 0; i < records.size; ++i) {
        const PsdLayerRecord& record = records.data[i];
        if (KindOf(record) != kLayerKindPaint) continue;
        const zCRect& b = record.bounds;
        if (int64_t{b.right} - b.left > kPsdMaxSide || int64_t{b.bottom} - b.top > kPsdMaxSide) return kInvalidFile;
        zCRect area = b;
        if (!area.Intersect(document)) continue;
        asked += TilesOver(area);
        if (asked > allowed) return kInvalidFile;
    }
    return kSuccess;
}

zResult ImportPsdLayers(zCStream* stream, CCanvas& canvas, int32_t bytesPerSample, zCArray<PsdLayerRecord>& records) {
    if (!stream || (bytesPerSample != 1 && bytesPerSample != 2)) return kBadParameter;
    if (zResult r = WeighPsdLayerRecords(stream, canvas.width, canvas.height, bytesPerSample, records)) return r;
    CLayerManager& layers = canvas.layerManager;
    {
    CLayerManager::CReadBatch batch(layers);
    for (int32_t i = 0; i < records.size; ++i) {
        const PsdLayerRecord& record = records.data[i];
        const int32_t kind = KindOf(record);
        zResult r = kSuccess;
        CLayerBase* entry = EntryFor(layers, i, kind, r);
        if (!entry) return r;
        if (kind == kLayerKindPaint) {
            if ((r = ImportChannels(stream, *static_cast<CLayer*>(entry), record, bytesPerSample))) return r;
        } else {
            for (int32_t c = 0; c < record.channels.size; ++c)
                if ((r = Skip(stream, record.channels.data[c].length))) return r;
        }
        ApplyRecordSettings(*entry, record);
        if (kind == kLayerKindPaint) {
            CLayer* layer = static_cast<CLayer*>(entry);
            layer->ExtendContentRect(layer->GetCells()->bounds);
        }
    }
    }
    if (layers.CountAll() > 0) layers.currentIndex = layers.CountAll() - 1;
    return kSuccess;
}

zResult ImportPsdMergedImage(zCStream* stream, CCanvas& canvas, int32_t colourMode, int32_t bytesPerSample,
                             int32_t channelCount, uint32_t mergedAlpha) {
    if (!stream || (bytesPerSample != 1 && bytesPerSample != 2) || (colourMode != 1 && colourMode != 3))
        return kBadParameter;
    CLayerBase* first = canvas.layerManager.GetLayer(0);
    if (!first || first->GetKind() != kLayerKindPaint) return kBadParameter;
    CLayer& layer = *static_cast<CLayer*>(first);
    CPaintCellMap* cells = layer.GetCells();
    const int32_t width = cells->Width();
    const int32_t height = cells->Height();
    // A file that flags a transparency plane without holding it reads opaque.
    if (mergedAlpha && channelCount < colourMode + 1) mergedAlpha = 0;
    const int32_t planes = colourMode + (mergedAlpha ? 1 : 0);
    if (channelCount < planes) return kInvalidFile;
    uint16_t compression = 0;
    if (zResult r = ReadBE16(stream, &compression)) return r;
    const int64_t rowBytes = int64_t{width} * bytesPerSample;
    static constexpr Put kColourPlanes[4] = {Put::kRed, Put::kGreen, Put::kBlue, Put::kAlpha};
    static constexpr Put kGreyPlanes[2] = {Put::kOpaqueGrey, Put::kAlpha};
    const Put* puts = colourMode == 3 ? kColourPlanes : kGreyPlanes;
    CellRows rows(cells, 0, 0, bytesPerSample);
    if (width > 0 && height > 0) {
        CMemBlock row(static_cast<uint32_t>(rowBytes));
        if (!row.data) return kOutOfMemory;
        if (compression == kRaw) {
            if (zResult r = Need(stream, rowBytes * height * planes)) return r;
            for (int32_t p = 0; p < planes; ++p) {
                for (int32_t y = 0; y < height; ++y) {
                    if (zResult r = ReadExact(stream, row.data, rowBytes)) return r;
                    if (zResult written = rows.Row(y, row.data, width, puts[p])) return written;
                }
            }
        } else if (compression == kPackBits) {
            const int64_t entries = int64_t{height} * channelCount;
            if (zResult r = Need(stream, entries * 2)) return r;
            CMemBlockT<uint8_t> counts(static_cast<uint32_t>(entries * 2));
            if (!counts.data) return kOutOfMemory;
            if (zResult r = ReadExact(stream, counts.data, entries * 2)) return r;
            const auto count = [&](int64_t i) { return uint32_t{counts.data[2 * i]} << 8 | counts.data[2 * i + 1]; };
            const int64_t fewest = SmallestPackedRow(rowBytes);
            int64_t packed = 0;
            for (int64_t i = 0; i < int64_t{height} * planes; ++i) {
                if (count(i) < fewest) return kInvalidFile;
                packed += count(i);
            }
            if (zResult r = Need(stream, packed)) return r;
            for (int32_t p = 0; p < planes; ++p) {
                for (int32_t y = 0; y < height; ++y) {
                    if (zResult r = DecodePackBitsChannel(stream, row, bytesPerSample,
                                                          count(int64_t{p} * height + y)))
                        return r == kStreamError ? kInvalidFile : r;
                    if (zResult written = rows.Row(y, row.data, width, puts[p])) return written;
                }
            }
        } else {
            return CompressionRefusal(compression);
        }
    }
    if (!mergedAlpha) {
        CPaintCellNav all(cells);
        all.SetAlpha(255);
        if (all.dropped) return kOutOfMemory;
    }
    if (zResult r = layer.PrimeSurface(60)) return r;
    cells->FreeEmptyTiles();
    layer.ExtendContentRect(cells->bounds);
    return kSuccess;
}

zResult ReadLayeredPsd(zCStream* stream, CCanvas& canvas, CProjectInfo& info) {
    if (!stream) return kInvalidFile;
    uint32_t signature = 0;
    uint16_t version = 0;
    if (zResult r = ReadBE32(stream, &signature)) return r;
    if (signature != Code("8BPS")) return kInvalidFile;
    if (zResult r = ReadBE16(stream, &version)) return r;
    if (version != 1) return kInvalidFile;
    uint8_t reserved[6];
    uint16_t channels = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t depth = 0;
    uint16_t colourMode = 0;
    zResult r = ReadExact(stream, reserved, 6);
    if (r == kSuccess) r = ReadBE16(stream, &channels);
    if (r == kSuccess) r = ReadBE32(stream, &rows);
    if (r == kSuccess) r = ReadBE32(stream, &columns);
    if (r == kSuccess) r = ReadBE16(stream, &depth);
    if (r == kSuccess) r = ReadBE16(stream, &colourMode);
    if (r) return r;
    if ((colourMode != 1 && colourMode != 3) || (depth != 8 && depth != 16)) return kNotImplemented;
    if (rows > static_cast<uint32_t>(kPsdMaxSide) || columns > static_cast<uint32_t>(kPsdMaxSide)) return kInvalidFile;
    if (rows < static_cast<uint32_t>(kMinSide) || columns < static_cast<uint32_t>(kMinSide)) return kBadParameter;
    if (channels > kMaxChannels) return kInvalidFile;
    const int32_t bytesPerSample = depth / 8;
    // The file ends with the merged image: one too short to hold it at its smallest
    // declares a size its bytes cannot back, refused before the document is made.
    if (Remaining(stream) < SmallestPsdAfterHeader(colourMode, rows, columns, bytesPerSample)) return kInvalidFile;

    info.width = static_cast<int32_t>(columns);
    info.height = static_cast<int32_t>(rows);
    Send(MsgTo::kRoot, kMsgOpeningPainting, &canvas);
    {
        // The set-up takes a project's file as a tracing image to load; this file is
        // none, so the document is set up without it.
        const zCFRef file = info.file;
        info.file = zCFRef();
        r = Send(MsgTo::kBackbone, kMsgDocumentSetup, &canvas, &info);
        info.file = file;
        if (r) return r;
    }

    uint32_t modeDataLength = 0;
    if ((r = ReadBE32(stream, &modeDataLength)) || (r = Skip(stream, modeDataLength))) return r;
    if ((r = ReadResources(stream, canvas))) return r;
    uint32_t mergedAlpha = 0;
    bool imported = false;
    if ((r = ReadLayerSection(stream, canvas, colourMode, bytesPerSample, mergedAlpha, imported))) return r;
    if (imported) return kSuccess;
    return ImportPsdMergedImage(stream, canvas, colourMode, bytesPerSample, channels, mergedAlpha);
}
