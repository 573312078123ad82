#include "framework/imagefiles/ClipboardImages.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "framework/core/base/zCOSMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/codecs.h"
#include "framework/host/memory.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"

namespace {

// Encoded bytes kept in the flavour; refuses what memory cannot hold.
class ClipboardByteSink final : public host::ByteSink {
public:
    explicit ClipboardByteSink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool Write(const void* data, size_t count) override {
        const auto* p = static_cast<const uint8_t*>(data);
        try {
            bytes_.insert(bytes_.end(), p, p + count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

private:
    std::vector<uint8_t>& bytes_;
};

std::vector<std::string> LoadedTypes() {
    return std::vector<std::string>(kClipboardLoadedTypes.begin(), kClipboardLoadedTypes.end());
}

bool IsImageType(const std::string& type) { return type.rfind("image/", 0) == 0; }

// The first loaded type the clipboard holds, or none.
const char* FirstLoadedType(const std::vector<std::string>& held) {
    for (const char* type : kClipboardLoadedTypes) {
        if (std::find(held.begin(), held.end(), type) != held.end()) return type;
    }
    return nullptr;
}

// The loader over the flavour's bytes, read in place; 12 for a picture beyond the
// limits or whose decoder would hold more than maxWork beside its pixels (`workTooLarge`
// set), 5 for one whose decode would take more than the memory the process may still
// take, each weighed from its header first.
zResult LoadFlavour(std::vector<uint8_t>& bytes, CImage* image, int64_t maxSide, int64_t maxPixels,
                    int64_t maxWork, bool& workTooLarge) {
    // A memory block counts at most 32 bits of bytes; a larger picture is refused as
    // the loader refuses what it cannot take.
    if (bytes.size() > size_t{INT32_MAX}) return kStreamError;
    zCOSMemBlock block(bytes.data(), static_cast<uint32_t>(bytes.size()));
    zCMemFile stream(&block);
    int64_t width = 0;
    int64_t height = 0;
    int64_t cost = 0;
    const zResult sized = ReadImageCost(&stream, 32, width, height, cost);
    if (sized == kOutOfRange || (sized == kSuccess && !PictureWithin(width, height, maxSide, maxPixels))) return kOutOfRange;
    // Within the limits, the pixels' bytes fit in 64 bits.
    if (sized == kSuccess && cost - width * height * 4 > maxWork) {
        workTooLarge = true;
        return kOutOfRange;
    }
    if (sized == kSuccess && cost > host::AvailableMemory()) return kOutOfMemory;
    const zResult loaded = LoadImageWithin(&stream, image, maxSide, maxPixels);
    // The loader refuses a picture beyond the limits with 17.
    return loaded == kInvalidFile && sized == kSuccess ? kOutOfRange : loaded;
}

zResult TakeConverted(host::ClipboardImage& converted, CImage* image, int64_t maxSide, int64_t maxPixels) {
    const int64_t count = int64_t{converted.width} * converted.height;
    if (converted.width < 1 || converted.height < 1 || converted.pixels.size() != static_cast<size_t>(count))
        return kHandledResult;
    if (!PictureWithin(converted.width, converted.height, maxSide, maxPixels)) return kOutOfRange;
    if (image->SetSize(converted.width, converted.height) != kSuccess || !image->pixels) return kHandledResult;
    // Locked for its row stride, which a new image learns only then.
    void* first = nullptr;
    if (image->LockPixels(&first) != kSuccess || !first) return kHandledResult;
    UnpremultiplyPixels(converted.pixels.data(), count);
    auto* rows = static_cast<uint8_t*>(first);
    for (int32_t y = 0; y < converted.height; ++y) {
        std::memcpy(rows + static_cast<int64_t>(y) * image->rowBytes,
                    converted.pixels.data() + static_cast<int64_t>(y) * converted.width,
                    static_cast<size_t>(converted.width) * sizeof(uint32_t));
    }
    (void)image->UnlockPixels();  // unlocking what this locked cannot fail
    return kSuccess;
}

}  // namespace

void UnpremultiplyPixels(uint32_t* pixels, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        if (a == 0 || a == 255) continue;
        // A colour above its alpha is not premultiplied data; it saturates rather than wraps.
        const uint32_t r = std::min<uint32_t>(((p >> 16) & 0xFF) * 255 / a, 255);
        const uint32_t g = std::min<uint32_t>(((p >> 8) & 0xFF) * 255 / a, 255);
        const uint32_t b = std::min<uint32_t>((p & 0xFF) * 255 / a, 255);
        pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

int32_t IsClipboardImageType(const std::string& type) {
    // Any image type the toolkit may decode, and its own in-process image.
    return IsImageType(type) || type == kClipboardToolkitImageType ? 1 : 0;
}

zResult MakeClipboardImageFlavour(CImage* image, host::ClipboardFlavour* flavour) {
    if (!image || !image->pixels || image->IsCompressed() || image->width < 1 || image->height < 1)
        return kHandledResult;
    // The codec itself, not the file-type registry: the clipboard works whatever types
    // the registry offers.
    const host::ImageCodec* png = host::FindEncoder("PNG");
    if (!png) return kHandledResult;
    void* pixels = nullptr;
    if (image->LockPixels(&pixels) != kSuccess || !pixels) return kHandledResult;
    ClipboardByteSink sink(flavour->bytes);
    flavour->bytes.clear();
    const host::CodecStatus status = png->EncodeArgb(static_cast<const uint32_t*>(pixels), image->width,
                                                     image->height, image->rowBytes / 4, host::kDefaultQuality, sink);
    (void)image->UnlockPixels();  // unlocking what this locked cannot fail
    if (status != host::CodecStatus::kOk) {
        flavour->bytes.clear();
        // The sink refuses only what memory cannot hold.
        const bool memory = status == host::CodecStatus::kOutOfMemory || status == host::CodecStatus::kWriteFailed;
        return memory ? kOutOfMemory : kHandledResult;
    }
    flavour->type = kClipboardPngType;
    return kSuccess;
}

zResult PutClipboardImage(CImage* image) {
    std::vector<host::ClipboardFlavour> flavours(1);
    if (MakeClipboardImageFlavour(image, &flavours[0]) != kSuccess) return kHandledResult;
    return host::GetClipboard().PutFlavours(flavours) == 0 ? kSuccess : kHandledResult;
}

zResult GetClipboardImage(CImage* image) { return GetClipboardImageWithin(image, INT64_MAX, INT64_MAX); }

zResult GetClipboardImageWithin(CImage* image, int64_t maxSide, int64_t maxPixels, int64_t maxWork,
                                bool* decodingTooLarge) {
    if (decodingTooLarge) *decodingTooLarge = false;
    if (!image) return kHandledResult;
    host::Clipboard& clipboard = host::GetClipboard();
    std::vector<std::string> held;
    if (const int32_t listed = clipboard.ListTypes(&held)) return listed == 5 ? kOutOfMemory : kHandledResult;
    if (held.empty()) return kHandledResult;
    zResult result = kHandledResult;
    std::vector<std::string> skipped = LoadedTypes();
    if (const char* type = FirstLoadedType(held)) {
        // Beside a loaded type the toolkit's image is that picture decoded again by the
        // toolkit's own rules, which would take what the loader refused as damaged.
        skipped.emplace_back(kClipboardToolkitImageType);
        std::vector<uint8_t> bytes;
        const int32_t read = clipboard.ReadFlavour(type, &bytes);
        // A picture whose bytes memory could not hold cannot be decoded either.
        if (read == 5) return kOutOfMemory;
        if (read == 0) {
            bool workTooLarge = false;
            result = LoadFlavour(bytes, image, maxSide, maxPixels, maxWork, workTooLarge);
            if (decodingTooLarge) *decodingTooLarge = workTooLarge;
            // A picture memory cannot hold is not handed to the toolkit to decode.
            if (result == kSuccess || result == kOutOfRange || result == kOutOfMemory) return result;
        }
    }
    host::ClipboardImage converted;
    const int32_t decoded = clipboard.ReadConvertedImage(skipped, &converted);
    if (decoded == 0) {
        const zResult taken = TakeConverted(converted, image, maxSide, maxPixels);
        if (taken == kSuccess || taken == kOutOfRange) return taken;
    }
    // Why the toolkit had no picture, when it was offered one: a picture too large says
    // more than a loaded type's failure, a damaged one or memory only more than nothing.
    if (decoded == 12) return kOutOfRange;
    if (result == kHandledResult && decoded == 17) return kInvalidFile;
    if (result == kHandledResult && decoded == 5) return kOutOfMemory;
    // A picture held only in types neither the loader nor the toolkit reads.
    if (result == kHandledResult && decoded == 2 && std::any_of(held.begin(), held.end(), IsImageType))
        return kNotImplemented;
    return result;
}
