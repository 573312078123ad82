#pragma once
// Paintings saved and opened as layered Photoshop documents (version 1, big-endian):
// every layer entry becomes one layer record with its pixels, blend key, opacity,
// visibility and name; group markers become section dividers ('lsct') whose type is the
// marker's kind. The image resources, the record parser and the PackBits coding are the
// image-file services' (zCPsdIO.h).

#include <cstdint>
#include <functional>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/imagefiles/psd/PsdBytes.h"
#include "framework/imagefiles/psd/zCPsdIO.h"

class CCanvas;
class CProjectInfo;
class zCStream;

// The blend key written for a layer entry's mode (0..26); any other mode writes 'norm'.
// Modes 7, 8 and 17 share the keys of 25, 23 and 24.
uint32_t PsdBlendKeyForMode(int32_t mode);
// The mode a key reads as; an unknown key reads as 0. 'mul ', 'scrn' and 'lbrn' give
// 25, 23 and 24.
int32_t PsdBlendModeForKey(uint32_t key);

// Writes the canvas's layer stack as a layered file at the stream's position (which must
// allow seeking back). 5 when the canvas has no composite pixels, 6 for a document side
// above 30000 (nothing written); the first failure of a write, a render or the
// resolution query. The request is passed through only. The display is rendered again
// as the painting shows afterwards.
zResult WriteLayeredPsd(zCStream* stream, CCanvas& canvas, CProjectInfo* request);
// The layer record of the entry: full-document rectangle, four channels whose length
// fields are noted in the record array's entry (grown to hold it) to be patched later.
zResult WritePsdLayerRecord(zCStream* stream, int32_t index, CCanvas& canvas, zCArray<PsdLayerRecord>& records);
// The entry rendered alone, its four channels (transparency, red, green, blue) each
// PackBits when that is smaller than width x height bytes, else raw; patches the lengths.
zResult WritePsdLayerChannels(zCStream* stream, int32_t index, CCanvas& canvas, zCArray<PsdLayerRecord>& records);

// The most channels a file may have.
constexpr int32_t kPsdMaxChannels = 24;

// The fewest bytes a file can hold after its header: the section lengths and the merged
// image at its smallest. A file with fewer declares a size its bytes cannot back.
inline int64_t SmallestPsdAfterHeader(int64_t colourMode, int64_t rows, int64_t columns, int64_t bytesPerSample) {
    return 3 * 4 + 2 + colourMode * rows * psd::SmallestRow(columns * bytesPerSample);
}

// Walks the file from the stream's position without changing anything, so that a file
// the reader would refuse part-way is refused before the document is replaced: the
// header's checks with the reader's codes (17, 10, 6), the image resources as the
// reader walks them, the layer records weighed as the reader weighs them
// (WeighPsdLayerRecords), every channel the reader takes (its compression, its row
// counts and its packed rows decoding inside a row) and the merged image whole inside
// the file; 17 for a file cut short, a length that runs past its part or records the
// reader refuses. Gives the document size and leaves the stream where it was.
zResult CheckLayeredPsd(zCStream* stream, int32_t& width, int32_t& height);
// The image resources section from the stream's position: each "8BIM", id, padded
// Pascal name and size inside the section, `visit` called at each non-empty resource's
// data with the bytes it may read; 17 for a resource that runs past the section or
// lacks its signature, else the first failure of `visit`. Ends at the section's end.
zResult WalkPsdResources(zCStream* stream, const std::function<zResult(uint16_t id, int64_t bytes)>& visit);
// The layer records weighed before any entry is made, for a width x height document
// whose records' channel data begins at the stream's position: 17 when the dividers
// nest groups deeper than kMaxGroupDepth, when a paint record's side is above 30000,
// or when the paint records' rectangles touch more tiles of the document than the
// bytes left back: two documents' worth, and one more for each document-sized channel
// those bytes could hold at their smallest.
zResult WeighPsdLayerRecords(zCStream* stream, int32_t width, int32_t height, int32_t bytesPerSample,
                             const zCArray<PsdLayerRecord>& records);
// Reads a layered or flat file into a new document of the file's size (the project
// description carries the size to the document set-up). 17 for a wrong signature or
// version, a side above 30000, more than 24 channels, a resource without "8BIM" or any
// size that runs past the data, a file too short for its merged image at its smallest
// (before the document is made), and a packed row counted shorter than a whole row
// takes; 10 for a colour mode other than grey and RGB, a depth other than 8 and 16 or
// ZIP-compressed data; 6 for a side below 50; 5 for memory; the document set-up's and
// the stream's codes. What was read before a failure stays.
zResult ReadLayeredPsd(zCStream* stream, CCanvas& canvas, CProjectInfo& info);
// The channel data of every record, bottom first, into the layer entries (entries added
// as needed, markers for section dividers); the top entry becomes current. 17, with no
// entry touched, for records WeighPsdLayerRecords refuses at the canvas's size.
zResult ImportPsdLayers(zCStream* stream, CCanvas& canvas, int32_t bytesPerSample,
                        zCArray<PsdLayerRecord>& records);
// The merged image into the first entry, which must be a paint layer (else 6); opaque
// unless mergedAlpha says the file holds a transparency plane.
zResult ImportPsdMergedImage(zCStream* stream, CCanvas& canvas, int32_t colourMode, int32_t bytesPerSample,
                             int32_t channelCount, uint32_t mergedAlpha);
