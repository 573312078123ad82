/*
 * Makes thumbnail cache entries from a caller's finished PNG. StoreFileThumbnail turns a path into
 * a file URI, hashes the URI to name the cache file, and splices the URI and the file's
 * modification time into the PNG. The result is written beside its target and renamed over it, so
 * a reader finds the old entry or the complete new one. MD5 and the PNG checksum are computed here
 * without a library; the MD5 constants, built on first use, are the only state kept between calls.
 */
#include "framework/FileIO/zThumbnailCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "framework/FileIO/zSpecialFolders.h"

namespace {

// ---- MD5 (RFC 1321) ----
constexpr uint32_t kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

std::array<uint32_t, 64> Md5Constants() {
    std::array<uint32_t, 64> k{};
    // The angle is i + 1 in radians and the factor is 2^32: sin(1) = 0.84147... gives 0xD76AA478
    // as the first constant.
    for (int i = 0; i < 64; ++i) k[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    return k;
}

// c must lie in 1..31, as a shift by 32 is undefined; the shift table holds 4 to 23.
uint32_t RotateLeft(uint32_t x, uint32_t c) { return (x << c) | (x >> (32 - c)); }

// Folds exactly 64 bytes into the running state. Each block starts from the state the previous one
// left, so blocks must be fed in order.
void Md5Block(uint32_t state[4], const uint8_t* block) {
    static const std::array<uint32_t, 64> k = Md5Constants();
    uint32_t m[16];
    // Words are read lowest byte first whatever the machine's order. The top byte is widened
    // before its shift because 0x80 or more would otherwise reach int's sign bit.
    for (int i = 0; i < 16; ++i)
        m[i] = block[4 * i] | (block[4 * i + 1] << 8) | (block[4 * i + 2] << 16) | (uint32_t(block[4 * i + 3]) << 24);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t f = 0;
        uint32_t g = 0;
        // Each group of 16 rounds uses all 16 words once, in its own order: the second group
        // starts with words 1, 6, 11, the third with 5, 8, 11.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The old d is saved first, and c takes b before b changes; another order would lose a
        // value the next round needs.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + k[i] + m[g], kMd5Shift[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---- PNG chunks ----
uint32_t Crc32(const uint8_t* data, size_t count, uint32_t crc = 0xFFFFFFFFu) {
    // Returns the raw register, which the caller must complement to get a PNG checksum. The mask 0
    // - (crc & 1) is all ones when the low bit is set, so the polynomial is applied without a
    // branch.
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendTextChunk(std::string& out, const std::string& keyword, const std::string& text) {
    std::string body = "tEXt" + keyword;
    body.push_back('\0');
    body += text;
    // The length leaves out the four type bytes, while the checksum below covers them.
    // "Thumb::URI" with a 20-byte text gives 10 + 1 + 20 = 31.
    PutBigEndian(out, static_cast<uint32_t>(body.size() - 4));
    out += body;
    PutBigEndian(out, ~Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, then the header chunk: length 13, "IHDR", 13 bytes, CRC.
constexpr size_t kPngHeaderEnd = 8 + 8 + 13 + 4;

// A write may take only part of the data, so the loop goes on from where it stopped. A result of 0
// counts as failure, or the loop could spin forever.
bool WriteAll(int fd, const char* data, size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(fd, data, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

std::string MD5Hex(const void* data, size_t count) {
    uint32_t state[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Whole blocks are hashed in place; only the remainder is copied for padding. With a count of
    // 0 the data pointer is never read, so it may be null.
    size_t whole = count / 64 * 64;
    for (size_t i = 0; i < whole; i += 64) Md5Block(state, bytes + i);
    uint8_t tail[128] = {};
    const size_t rest = count - whole;
    if (rest) std::memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    // The 0x80 marker and the 8-byte bit count must fit behind the remainder: 55 + 1 + 8 fills one
    // block exactly, 56 needs a second.
    const size_t tailLength = rest < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(count) * 8;
    for (int i = 0; i < 8; ++i) tail[tailLength - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    for (size_t i = 0; i < tailLength; i += 64) Md5Block(state, tail + i);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint32_t word : state)
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = static_cast<uint8_t>(word >> (8 * i));
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    return out;
}

std::string FileURIForPath(const std::string& absolutePath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char ch : absolutePath) {
        const auto c = static_cast<unsigned char>(ch);
        // The cache name is a hash of this text, so the choice of escaped bytes and the upper-case
        // digits must match what other programs produce. A space becomes %20, and a UTF-8 é
        // becomes %C3%A9.
        if (std::isalnum(c) || std::strchr("!$&'()*+,-./:=@_~", c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string ThumbnailCachePathFor(const std::string& uri) {
    const std::string base = GetCacheHomePath(HomeLookup::kEnvironmentOnly);
    if (base.empty()) return std::string();
    return base + "/thumbnails/large/" + MD5Hex(uri.data(), uri.size()) + ".png";
}

std::string AddThumbnailText(const void* png, size_t count, const std::string& uri, int64_t mtime) {
    const auto* bytes = static_cast<const uint8_t*>(png);
    // The size test comes before the comparisons, which read up to byte 15. The chunks go in at
    // byte 33, directly behind the header chunk, and the rest is copied unchanged.
    if (!png || count < kPngHeaderEnd || std::memcmp(bytes, kPngSignature, 8) != 0 ||
        std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return std::string();
    std::string out(reinterpret_cast<const char*>(bytes), kPngHeaderEnd);
    AppendTextChunk(out, "Thumb::URI", uri);
    AppendTextChunk(out, "Thumb::MTime", std::to_string(mtime));
    out.append(reinterpret_cast<const char*>(bytes) + kPngHeaderEnd, count - kPngHeaderEnd);
    return out;
}

zResult StoreFileThumbnail(const std::string& path, const void* png, size_t count) {
    std::error_code error;
    // This only puts the current folder before a relative path; links are not resolved, so the URI
    // keeps the name the caller used.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return kBadParameter;
    struct stat info {};
    if (::stat(absolute.c_str(), &info) != 0) return kBadParameter;
    const std::string uri = FileURIForPath(absolute.string());
    const std::string content = AddThumbnailText(png, count, uri, static_cast<int64_t>(info.st_mtime));
    if (content.empty()) return kBadParameter;
    const std::string target = ThumbnailCachePathFor(uri);
    if (target.empty()) return kStreamError;
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::filesystem::create_directories(folder, error);
    if (error) return kStreamError;
    // Done on every store, so a folder that already existed is set to owner-only too. The outcome
    // is not tested and does not stop the store.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    // The temporary file shares the target's folder so that the rename stays on one file system.
    // mkostemp writes the chosen name into this string, which the rename and unlink below use.
    std::string temporary = folder.string() + "/.thumbnail-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return kStreamError;
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, content.data(), content.size());
    // close stands before ok so that the descriptor is closed even after a failed write; its own
    // failure also prevents the rename.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return kStreamError;
    }
    return kSuccess;
}
