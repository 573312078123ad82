/*
 * Builds Photoshop files byte by byte in memory and runs zCPsdIO on memory streams, so that tests
 * can feed it chosen bytes and look at what it writes. HeaderBytes starts a file and PsdFile
 * completes it, while ReadPsd and WritePsd pass on the result code of the reader or writer.
 */
#include "tests/support/PsdFixture.h"

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImage.h"

BigEndian HeaderBytes(const PsdHeader& header) {
    BigEndian b;
    // The height comes before the width in this format.
    b.Tag("8BPS").U16(1).U16(0).U32(0).U16(header.channels).U32(uint32_t(header.height));
    b.U32(uint32_t(header.width)).U16(header.depth).U16(header.colourMode);
    return b;
}

std::vector<uint8_t> PsdFile(const PsdHeader& header, const BigEndian& layers, const BigEndian& imageData) {
    BigEndian b = HeaderBytes(header);
    // The two zero lengths are the empty colour mode data and image resources.
    b.U32(0).U32(0).Section(layers).Append(imageData);
    return b.bytes;
}

BigEndian RawData(const std::vector<uint8_t>& samples) { return BigEndian().U16(0).Bytes(samples); }

zResult ReadPsd(const std::vector<uint8_t>& file, CImageBase* image) {
    CMemBlock block(uint32_t(file.size()));
    // An empty vector may have a null data pointer, so the copy is skipped.
    if (!file.empty()) block.CopyFrom(file.data(), file.size());
    zCMemFile stream(&block);
    zCPsdIO io;
    return io.Read(&stream, image);
}

zResult WritePsd(CImageBase* image, std::vector<uint8_t>* out) {
    zCMemFile stream;
    zCPsdIO io;
    zResult result = io.Write(&stream, image);
    const uint8_t* data = stream.GetBlock()->data;
    // Runs after a failed write too, handing back whatever reached the stream.
    out->assign(data, data + stream.GetSize());
    return result;
}

namespace {

// Stands in for a JPEG with seven predictable bytes that reveal the thumbnail's size.
zResult FakeEncode(zCStream* stream, CImage& thumbnail) {
    BigEndian b;
    b.Text("JPG").U16(uint32_t(thumbnail.width)).U16(uint32_t(thumbnail.height));
    return stream->WriteBytes(b.bytes.data(), int32_t(b.size()));
}

}  // namespace

FakeThumbnails::FakeThumbnails() : encoder_(&gPsdThumbnailEncoder, FakeEncode) {}
