#include "framework/host/png/PngWrite.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "framework/host/work_meter.h"
#include "framework/host/workers.h"

namespace host {
namespace {

// Raw (filtered) bytes per band: large enough that a band's own Huffman tables cost
// nothing, small enough that the bands in flight stay a few megabytes.
constexpr size_t kBandBytes = size_t{1} << 20;
// Bands compressed ahead of the one being written, per worker.
constexpr size_t kAheadPerWorker = 3;
constexpr unsigned kMostWorkers = 16;
// Pictures below this many raw bytes are written by the calling thread alone.
constexpr size_t kSmallPicture = size_t{4} << 20;
// zlib's window: what a band's deflater is primed with from the band before.
constexpr size_t kWindow = size_t{32} << 10;
// Chosen by measuring bytes against time on painted, photographed and flat pictures. zlib's
// default level, 6, is needed by smooth paintings, which grow by 5 to 15 percent at lower
// levels. Photographs' noise leaves a long search for matches nothing to find: level 4
// searching only a few candidates (kPhotographSearch) writes them 1 percent smaller than
// level 6 in a sixth of its time. A large picture is written that way when a sample of its
// rows comes out within a fifth of a percent of level 6's size (flat pictures and
// paintings lose more). The filtered strategy keeps photographs' noise out of short
// matches (5 percent smaller).
constexpr int kLevel = 6;
constexpr int kPhotographLevel = 4;
// zlib's good, lazy and nice match lengths and longest chain for kPhotographLevel.
constexpr int kPhotographSearch[4] = {2, 4, 16, 4};
constexpr int kStrategy = Z_FILTERED;
// Filtered bytes of the sample, from the middle of the picture.
constexpr size_t kSampleBytes = size_t{256} << 10;
constexpr double kSampleMargin = 0.998;

// A raw deflater at the level; false when zlib cannot start one.
bool StartDeflate(z_stream& z, int level) {
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, kStrategy) != Z_OK) return false;
    const int* search = kPhotographSearch;
    if (level == kPhotographLevel && deflateTune(&z, search[0], search[1], search[2], search[3]) != Z_OK) {
        deflateEnd(&z);
        return false;
    }
    return true;
}

// The zlib header's second byte for a level (its class, and the header's check).
uint8_t LevelFlags(int level) { return level == 1 ? 0x01 : (level < 6 ? 0x5E : (level == 6 ? 0x9C : 0xDA)); }

// The deflated size of data at a level; 0 when zlib fails.
size_t DeflatedSize(const uint8_t* data, size_t size, int level) {
    z_stream z{};
    if (!StartDeflate(z, level)) return 0;
    std::vector<uint8_t> out;
    try {
        out.resize(deflateBound(&z, size));
    } catch (const std::bad_alloc&) {
        deflateEnd(&z);
        return 0;
    }
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const bool ended = deflate(&z, Z_FINISH) == Z_STREAM_END;
    const size_t written = out.size() - z.avail_out;
    deflateEnd(&z);
    return ended ? written : 0;
}

uint8_t Paeth(uint8_t left, uint8_t up, uint8_t upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - up);
    const int pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return left;
    return pb <= pc ? up : upLeft;
}

// The cost of a filtered row as the common encoders weigh it: each byte taken as a signed
// difference, the sum of their sizes. Small differences deflate best.
uint64_t Cost(const uint8_t* line, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(line[i])));
    return sum;
}

// Writes the row filtered each way into trial, keeps the cheapest in best and returns its
// filter type (0 none, 1 sub, 2 up, 3 average, 4 Paeth).
uint8_t ChooseFilter(const uint8_t* here, const uint8_t* above, size_t n, size_t bpp, uint8_t* trial, uint8_t* best) {
    std::memcpy(best, here, n);
    uint64_t bestCost = Cost(best, n);
    uint8_t bestType = 0;
    const auto tryFilter = [&](uint8_t type) {
        const uint64_t cost = Cost(trial, n);
        if (cost < bestCost) {
            bestCost = cost;
            bestType = type;
            std::memcpy(best, trial, n);
        }
    };
    for (size_t i = 0; i < n; ++i) trial[i] = static_cast<uint8_t>(here[i] - (i >= bpp ? here[i - bpp] : 0));
    tryFilter(1);
    for (size_t i = 0; i < n; ++i) trial[i] = static_cast<uint8_t>(here[i] - above[i]);
    tryFilter(2);
    for (size_t i = 0; i < n; ++i)
        trial[i] = static_cast<uint8_t>(here[i] - ((i >= bpp ? here[i - bpp] : 0) + above[i]) / 2);
    tryFilter(3);
    for (size_t i = 0; i < bpp && i < n; ++i) trial[i] = static_cast<uint8_t>(here[i] - above[i]);
    for (size_t i = bpp; i < n; ++i)
        trial[i] = static_cast<uint8_t>(here[i] - Paeth(here[i - bpp], above[i], above[i - bpp]));
    tryFilter(4);
    return bestType;
}

void PutU32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

bool WriteChunk(ByteSink& sink, const char type[4], const uint8_t* data, size_t size) {
    uint8_t head[8];
    PutU32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    // crc32 takes at most 4 GiB at a time; chunks here are far smaller.
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t tail[4];
    PutU32(tail, static_cast<uint32_t>(crc));
    return sink.Write(head, 8) && (size == 0 || sink.Write(data, size)) && sink.Write(tail, 4);
}

// The file's sample bytes of one pixel from the caller's memory.
struct Layout {
    int channels;  // 1 grey, 3 RGB, 4 RGBA
    bool argb;
};

// One row into the file's samples (R G B [A] or grey).
void Samples(const uint8_t* row, int32_t width, const Layout& layout, uint8_t* out) {
    if (!layout.argb) {
        std::memcpy(out, row, static_cast<size_t>(width));
        return;
    }
    const auto* words = reinterpret_cast<const uint32_t*>(row);
    const bool alpha = layout.channels == 4;
    for (int32_t x = 0; x < width; ++x) {
        uint32_t w;
        std::memcpy(&w, words + x, 4);
        out[0] = static_cast<uint8_t>(w >> 16);
        out[1] = static_cast<uint8_t>(w >> 8);
        out[2] = static_cast<uint8_t>(w);
        if (alpha) out[3] = static_cast<uint8_t>(w >> 24);
        out += layout.channels;
    }
}

// One filtering thread's rows: the samples of the row and the one above, and a filter's trial.
struct Scratch {
    // Rows of n bytes; false when memory runs out.
    bool Make(size_t n) {
        try {
            above.resize(n);
            here.resize(n);
            trial.resize(n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    std::vector<uint8_t> above;
    std::vector<uint8_t> here;
    std::vector<uint8_t> trial;
};

struct Band {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t rawBytes = 0;
    CodecStatus status = CodecStatus::kOk;
    bool done = false;
};

class BandWriter {
public:
    BandWriter(const PngPicture& picture, const Layout& layout)
        : picture_(picture), layout_(layout),
          lineBytes_(static_cast<size_t>(picture.width) * static_cast<size_t>(layout.channels)) {
        rowsPerBand_ = static_cast<int32_t>(std::max<size_t>(1, kBandBytes / (lineBytes_ + 1)));
        bandCount_ = (picture.height + rowsPerBand_ - 1) / rowsPerBand_;
        bands_.resize(static_cast<size_t>(bandCount_));
    }

    CodecStatus Run(ByteSink& sink) {
        const size_t raw = (lineBytes_ + 1) * static_cast<size_t>(picture_.height);
        unsigned workers = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kMostWorkers);
        workers = std::min<unsigned>(workers, static_cast<unsigned>(bandCount_));
        if (raw < kSmallPicture)
            workers = 0;
        else
            level_ = ChooseLevel();
        ahead_ = std::max<size_t>(1, workers * kAheadPerWorker);
        // Fewer threads than asked, or none: those started and the caller do the work.
        std::array<std::thread, kMostWorkers> threads;
        unsigned started = 0;
        while (started < workers && StartWorker(&threads[started], [this] { Work(); })) ++started;
        CodecStatus status = CodecStatus::kOk;
        // The workers are stopped and joined whatever the writer meets.
        try {
            status = WriteInOrder(sink, started == 0);
        } catch (const std::bad_alloc&) {
            status = CodecStatus::kOutOfMemory;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (unsigned i = 0; i < started; ++i) threads[i].join();
        return status;
    }

private:
    // Takes the next band while it lies within the window ahead of the writer.
    bool TakeBand(int32_t& band) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || next_ >= bandCount_ || static_cast<size_t>(next_ - written_) < ahead_; });
        if (stop_ || next_ >= bandCount_) return false;
        band = next_++;
        return true;
    }

    void Work() {
        int32_t band = 0;
        while (TakeBand(band)) {
            Band& b = bands_[static_cast<size_t>(band)];
            const CodecStatus status = Compress(band, b);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                b.status = status;
                b.done = true;
            }
            done_.notify_all();
        }
    }

    // Filters rows [first, end) into out, each row led by its filter byte. Each row's filter
    // depends only on the row and the one above it, so a band and the tail of the band
    // before it come out the same whoever filters them.
    void FilterRows(int32_t first, int32_t end, uint8_t* out, Scratch& s) const {
        std::fill(s.above.begin(), s.above.end(), uint8_t{0});
        if (first > 0) Samples(Row(first - 1), picture_.width, layout_, s.above.data());
        uint8_t* line = out;
        for (int32_t y = first; y < end; ++y) {
            Samples(Row(y), picture_.width, layout_, s.here.data());
            line[0] = ChooseFilter(s.here.data(), s.above.data(), lineBytes_, static_cast<size_t>(layout_.channels),
                                   s.trial.data(), line + 1);
            std::swap(s.here, s.above);
            line += lineBytes_ + 1;
        }
    }

    // kPhotographLevel when a sample of rows deflates there within kSampleMargin of kLevel.
    int ChooseLevel() const {
        const int32_t rows = static_cast<int32_t>(std::min<size_t>(
            static_cast<size_t>(picture_.height), std::max<size_t>(1, kSampleBytes / (lineBytes_ + 1))));
        std::vector<uint8_t> sample;
        Scratch scratch;
        try {
            sample.resize((lineBytes_ + 1) * static_cast<size_t>(rows));
        } catch (const std::bad_alloc&) {
            return kLevel;
        }
        if (!scratch.Make(lineBytes_)) return kLevel;
        const int32_t first = (picture_.height - rows) / 2;
        FilterRows(first, first + rows, sample.data(), scratch);
        const size_t best = DeflatedSize(sample.data(), sample.size(), kLevel);
        const size_t quick = DeflatedSize(sample.data(), sample.size(), kPhotographLevel);
        if (best == 0 || quick == 0) return kLevel;
        return static_cast<double>(quick) * kSampleMargin <= static_cast<double>(best) ? kPhotographLevel : kLevel;
    }

    // Filters the band's rows and deflates them into a run of blocks that ends on a byte
    // boundary (the last band ends the stream). The deflater starts from the last 32 KiB of
    // the band before, as one deflater running through the whole picture would, so the
    // joints cost only the flush.
    CodecStatus Compress(int32_t band, Band& out) {
        const int32_t first = band * rowsPerBand_;
        const int32_t rows = std::min(rowsPerBand_, picture_.height - first);
        const int32_t primeRows = std::min(first, static_cast<int32_t>(kWindow / (lineBytes_ + 1) + 1));
        std::vector<uint8_t> filtered;
        Scratch scratch;
        try {
            filtered.resize((lineBytes_ + 1) * static_cast<size_t>(rows + primeRows));
        } catch (const std::bad_alloc&) {
            return CodecStatus::kOutOfMemory;
        }
        if (!scratch.Make(lineBytes_)) return CodecStatus::kOutOfMemory;
        FilterRows(first - primeRows, first + rows, filtered.data(), scratch);
        const size_t primeBytes = (lineBytes_ + 1) * static_cast<size_t>(primeRows);
        const uint8_t* data = filtered.data() + primeBytes;
        const size_t size = filtered.size() - primeBytes;
        out.rawBytes = size;
        out.adler = adler32(adler32(0, nullptr, 0), data, static_cast<uInt>(size));

        z_stream z{};
        if (!StartDeflate(z, level_)) return CodecStatus::kOutOfMemory;
        CodecStatus status = CodecStatus::kOk;
        if (primeBytes > 0) {
            const size_t dictionary = std::min(primeBytes, kWindow);
            if (deflateSetDictionary(&z, data - dictionary, static_cast<uInt>(dictionary)) != Z_OK)
                status = CodecStatus::kOutOfMemory;
        }
        try {
            if (status == CodecStatus::kOk) out.deflated.resize(deflateBound(&z, size) + 16);
        } catch (const std::bad_alloc&) {
            status = CodecStatus::kOutOfMemory;
        }
        if (status == CodecStatus::kOk) {
            z.next_in = const_cast<uint8_t*>(data);
            z.avail_in = static_cast<uInt>(size);
            z.next_out = out.deflated.data();
            z.avail_out = static_cast<uInt>(out.deflated.size());
            const bool last = band == bandCount_ - 1;
            const int flushed = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
            if ((last && flushed != Z_STREAM_END) || (!last && (flushed != Z_OK || z.avail_in != 0)))
                status = CodecStatus::kOutOfMemory;
            else
                out.deflated.resize(out.deflated.size() - z.avail_out);
        }
        deflateEnd(&z);
        return status;
    }

    const uint8_t* Row(int32_t y) const { return picture_.pixels + static_cast<ptrdiff_t>(y) * picture_.rowBytes; }

    // The bands go out as IDAT chunks in order; alone, the caller compresses each first.
    CodecStatus WriteInOrder(ByteSink& sink, bool alone) {
        uLong adler = adler32(0, nullptr, 0);
        for (int32_t i = 0; i < bandCount_; ++i) {
            Band& b = bands_[static_cast<size_t>(i)];
            if (alone) {
                b.status = Compress(i, b);
            } else {
                std::unique_lock<std::mutex> lock(mutex_);
                done_.wait(lock, [&] { return b.done; });
            }
            if (b.status != CodecStatus::kOk) return b.status;
            adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.rawBytes));
            std::vector<uint8_t>& data = b.deflated;
            // The zlib header (deflate, 32 KiB window, the level's class) before the first band
            // and the checksum after the last.
            if (i == 0) data.insert(data.begin(), {0x78, LevelFlags(level_)});
            if (i == bandCount_ - 1) {
                uint8_t sum[4];
                PutU32(sum, static_cast<uint32_t>(adler));
                data.insert(data.end(), sum, sum + 4);
            }
            if (!WriteChunk(sink, "IDAT", data.data(), data.size())) return CodecStatus::kWriteFailed;
            std::vector<uint8_t>().swap(data);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                written_ = i + 1;
            }
            wake_.notify_all();
            MeterDone(std::min<int64_t>(int64_t{written_} * rowsPerBand_, picture_.height), picture_.height);
        }
        return CodecStatus::kOk;
    }

    const PngPicture& picture_;
    const Layout layout_;
    const size_t lineBytes_;
    int32_t rowsPerBand_ = 1;
    int32_t bandCount_ = 0;
    int level_ = kLevel;
    std::vector<Band> bands_;
    size_t ahead_ = 1;

    std::mutex mutex_;
    std::condition_variable wake_;  // workers: a band was written, or stop
    std::condition_variable done_;  // the writer: a band is done
    int32_t next_ = 0;
    int32_t written_ = 0;
    bool stop_ = false;
};

bool Opaque(const PngPicture& picture) {
    for (int32_t y = 0; y < picture.height; ++y) {
        const auto* words = reinterpret_cast<const uint32_t*>(picture.pixels + static_cast<ptrdiff_t>(y) * picture.rowBytes);
        uint32_t all = 0xFFFFFFFFu;
        for (int32_t x = 0; x < picture.width; ++x) {
            uint32_t w;
            std::memcpy(&w, words + x, 4);
            all &= w;
        }
        if ((all >> 24) != 0xFFu) return false;
    }
    return true;
}

}  // namespace

CodecStatus WritePng(const PngPicture& picture, ByteSink& sink) {
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0) return CodecStatus::kBadData;
    const Layout layout{picture.argb ? (Opaque(picture) ? 3 : 4) : 1, picture.argb};
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13];
    PutU32(header, static_cast<uint32_t>(picture.width));
    PutU32(header + 4, static_cast<uint32_t>(picture.height));
    header[8] = 8;                                                          // bits per sample
    header[9] = static_cast<uint8_t>(layout.channels == 1 ? 0 : (layout.channels == 3 ? 2 : 6));  // colour type
    header[10] = 0;                                                         // deflate
    header[11] = 0;                                                         // adaptive filtering
    header[12] = 0;                                                         // not interlaced
    if (!sink.Write(kSignature, sizeof kSignature) || !WriteChunk(sink, "IHDR", header, sizeof header))
        return CodecStatus::kWriteFailed;
    CodecStatus status = CodecStatus::kOk;
    try {
        BandWriter writer(picture, layout);
        status = writer.Run(sink);
    } catch (const std::bad_alloc&) {
        status = CodecStatus::kOutOfMemory;
    }
    if (status != CodecStatus::kOk) return status;
    return WriteChunk(sink, "IEND", nullptr, 0) ? CodecStatus::kOk : CodecStatus::kWriteFailed;
}

}  // namespace host
