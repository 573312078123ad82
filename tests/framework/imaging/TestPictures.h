#pragma once
// A stand-in picture format for image-resource tests, so that they see exactly what
// the loader hands on: i32 width, i32 height, then the pixels row by row. While a
// TestPictureDecoders lives, image resources decode this format.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/stream/zCStream.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/image/zCImageDecoder.h"
#include "framework/host/fake/FakeAlert.h"
#include "tests/support/BytesFile.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordBytes.h"

namespace testpictures {

// The length of the last picture stream a decoder was given.
inline int64_t gPictureLength = -1;

template <class Image>
zResult Decode(zCStream* s, Image* image) {
    gPictureLength = s->GetLength64();
    int32_t w = 0;
    int32_t h = 0;
    if (s->ReadI32(&w) != kSuccess || s->ReadI32(&h) != kSuccess) return kStreamError;
    zResult result = image->SetSize(w, h);
    if (result != kSuccess) return result;
    const int32_t bytes = w * h * image->bytesPerPixel;
    if (s->GetLength64() - s->Tell() < bytes) return kStreamError;
    return s->ReadBytes(image->pixels, bytes);
}

struct TestPictureDecoders final : zCImageDecoder {
    zResult DecodeImage(zCStream* s, CImage* image) override { return Decode(s, image); }
    zResult DecodeImage8(zCStream* s, CImage8* image) override { return Decode(s, image); }

    zCServiceScope<zCImageDecoder> installed{gImageDecoder, this};
};

// Image resources read from record bytes, with the test pictures' decoders, a fake
// application and the alerts recorded.
class ImageResourceFixture : public ::testing::Test {
protected:
    zCStream* Open(const RecordBytes& records) {
        file = std::make_unique<BytesFile>(records.bytes());
        return &file->file;
    }
    // The records become the application's system resource file.
    void UseSystemFile(const RecordBytes& records) {
        app.systemStream = Open(records);
        ASSERT_EQ(app.directory.Build(app.systemStream), kSuccess);
    }

    TestPictureDecoders decoders;
    FakeAppServices app;
    host::FakeAlert alerts;
    std::unique_ptr<BytesFile> file;
};

// Pixels first, first + 1, ...
inline RecordBytes Picture32(int32_t w, int32_t h, uint32_t first) {
    RecordBytes picture;
    picture.I32(w).I32(h);
    for (int32_t i = 0; i < w * h; ++i) picture.U32(first + uint32_t(i));
    return picture;
}

inline RecordBytes Picture8(int32_t w, int32_t h, uint8_t first) {
    std::vector<uint8_t> levels;
    for (int32_t i = 0; i < w * h; ++i) levels.push_back(uint8_t(first + i));
    return RecordBytes().I32(w).I32(h).Bytes(levels);
}

// The type data of an image record: the byte count, then the picture.
inline RecordBytes ImageData(const RecordBytes& picture) {
    return RecordBytes().I32(picture.size()).Append(picture);
}

}  // namespace testpictures
