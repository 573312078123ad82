#include "framework/core/stream/zCFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "framework/core/stream/zCBasePath.h"
#include "framework/core/text/zCString.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zStreamText.h"

namespace {

constexpr char16_t kLF = u'\n';
constexpr char16_t kCR = u'\r';

// Errors that mean the name leads to no file that could be opened.
bool IsBadName(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP ||
           error == EISDIR;
}

thread_local int tLastWriteError = 0;

}  // namespace

int LastFileWriteError() { return tLastWriteError; }
void NoteFileWriteError(int error) { tLastWriteError = error; }
void ClearFileWriteError() { tLastWriteError = 0; }

zCFile::zCFile(int32_t value) : zCStream(kKindFile), value_(value) {}

zCFile::~zCFile() {
    (void)Close();  // a destructor cannot report
}

zResult zCFile::Open(const zCBasePath& path, int32_t mode) {
    if (!path.IsValid()) return kBadParameter;
    (void)Close();  // the stream being replaced is let go; what matters is the new open
    const bool reference = path.IsFileReference() != 0;
    int flags;
    switch (mode) {
        case kReadOnly: flags = O_RDONLY; break;
        case kWriteTruncate: flags = O_WRONLY | O_CREAT; break;
        case kWriteExisting: flags = O_WRONLY; break;
        case kReadWrite: flags = O_RDWR | O_CREAT; break;
        default:
            if (!reference) {
                ReportError(kBadParameter, "Unknown Access state passed to zCFile.");
                return kBadParameter;
            }
            mode = kReadWrite;
            flags = O_RDWR | O_CREAT;
            break;
    }
    std::string name = path.GetPathString().ToUTF8();
    if (name.empty()) return kBadParameter;
    // A file only read is opened without waiting: a FIFO or a device would hold the
    // open until another program answered. Adopt refuses what is no regular file; the
    // regular one is then read as usual.
    const bool reading = mode == kReadOnly;
    int fd;
    do {
        fd = ::open(name.c_str(), flags | O_CLOEXEC | (reading ? O_NONBLOCK : 0), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return IsBadName(errno) ? kInvalidFile : kStreamError;
    zResult result = Adopt(fd);
    if (result != kSuccess) return result;
    if (reading) {
        const int status = ::fcntl(fd_, F_GETFL);
        if (status < 0 || ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) != 0) {
            (void)Close();  // the failure reported is the descriptor's
            return kStreamError;
        }
    }
    if (mode == kWriteTruncate && GetLength64() != 0 && ftruncate(fd_, 0) != 0) {
        (void)Close();  // the failure reported is the truncation's
        return kInvalidFile;
    }
    return kSuccess;
}

zResult zCFile::Adopt(int fd) {
    if (fd < 0) return kBadParameter;
    (void)Close();  // the stream being replaced is let go; what matters is the adopted one
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return kInvalidFile;
    }
    fd_ = fd;
    at_ = ::lseek(fd, 0, SEEK_CUR);
    return kSuccess;
}

zResult zCFile::Close() {
    if (fd_ < 0) return kSuccess;
    int fd = fd_;
    // The descriptor is released whatever close reports, so it is never closed twice.
    fd_ = -1;
    at_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        NoteFileWriteError(errno);
        return kFileCloseError;
    }
    return kSuccess;
}

int32_t zCFile::GetLength() {
    int64_t length = GetLength64();
    return length > INT32_MAX ? -1 : static_cast<int32_t>(length);
}

zResult zCFile::ReadCounted(void* buffer, int32_t count, uint32_t* done) {
    int32_t got = 0;
    zResult result = ReadAvailable(buffer, count, &got);
    if (done) *done = static_cast<uint32_t>(got);
    return result == kInvalidFile ? kBadParameter : result;
}

zResult zCFile::ReadRaw(void* buffer, int32_t count) {
    return ReadCounted(buffer, count, nullptr);
}

zResult zCFile::ReadAvailable(void* buffer, int32_t count, int32_t* done) {
    *done = 0;
    if (fd_ < 0) return kInvalidFile;
    if (count < 0 || (count > 0 && !buffer)) return kBadParameter;
    auto* p = static_cast<uint8_t*>(buffer);
    while (*done < count) {
        ssize_t n = ::read(fd_, p + *done, static_cast<size_t>(count - *done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return kStreamError;
        }
        if (n == 0) break;
        *done += static_cast<int32_t>(n);
        if (at_ >= 0) at_ += n;
    }
    return kSuccess;
}

zResult zCFile::WriteRaw(const void* data, int32_t count) {
    if (fd_ < 0) return kBadParameter;
    return WriteValue(data, count);
}

zResult zCFile::ReadValue(void* value, int32_t width) {
    if (fd_ < 0) return kInvalidFile;
    int32_t got = 0;
    if (width > 0) {
        // Nothing read means the end was reached: the read itself tells, with no look at
        // the position and the length first.
        const zResult result = ReadAvailable(value, width, &got);
        return result == kSuccess && got == 0 ? kStreamError : result;
    }
    if (IsAtEnd()) return kStreamError;
    return ReadAvailable(value, width, &got);
}

zResult zCFile::WriteValue(const void* data, int32_t count) {
    if (fd_ < 0) return kInvalidFile;
    if (count < 0 || (count > 0 && !data)) return kBadParameter;
    auto* p = static_cast<const uint8_t*>(data);
    int32_t written = 0;
    while (written < count) {
        ssize_t n = ::write(fd_, p + written, static_cast<size_t>(count - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            NoteFileWriteError(errno);
            return kStreamError;
        }
        if (n == 0) return kStreamError;
        written += static_cast<int32_t>(n);
        if (at_ >= 0) at_ += n;
    }
    return kSuccess;
}

zResult zCFile::ReadBytes(void* buffer, int32_t count) { return ReadValue(buffer, count); }

zResult zCFile::WriteBytes(const void* data, int32_t count) { return WriteValue(data, count); }

zResult zCFile::Rewind() {
    if (fd_ < 0) return kInvalidFile;
    return Seek(0);
}

zResult zCFile::SeekToEnd() {
    if (fd_ < 0) return kInvalidFile;
    int64_t length = GetLength64();
    if (length < 0) return kStreamError;
    return Seek(length);
}

zResult zCFile::GetPosition64(int64_t* position) {
    if (fd_ < 0) return kInvalidFile;
    if (at_ < 0) at_ = ::lseek(fd_, 0, SEEK_CUR);
    if (at_ < 0) return kStreamError;
    *position = at_;
    return kSuccess;
}

zResult zCFile::Seek(int64_t position) {
    if (fd_ < 0) return kInvalidFile;
    if (position < 0) return kStreamError;
    const off_t at = ::lseek(fd_, static_cast<off_t>(position), SEEK_SET);
    at_ = at;
    return at < 0 ? kStreamError : kSuccess;
}

int32_t zCFile::IsAtEnd() {
    if (fd_ < 0) return 1;
    int64_t at = Tell();
    int64_t length = GetLength64();
    if (at < 0 || length < 0) return 1;
    return at >= length;
}

int64_t zCFile::GetLength64() {
    if (fd_ < 0) return -1;
    struct stat info;
    if (fstat(fd_, &info) != 0) return -1;
    return info.st_size;
}

zResult zCFile::ReadLine(zCString& text, int32_t unitBytes) {
    zResult result = zStreamText::Empty(text);
    if (result) return result;
    int64_t start = Tell();
    if (start < 0) return kStreamError;
    constexpr int32_t kBlock = 2048;
    const int32_t blockBytes = unitBytes == 1 ? 1024 : kBlock;
    uint8_t block[kBlock];
    char16_t units[kBlock / 2];
    int64_t consumed = 0;  // bytes of the line and its end, marks included
    char16_t prev = 0;
    bool havePrev = false;
    for (;;) {
        int32_t got = 0;
        result = ReadAvailable(block, blockBytes, &got);
        if (result) return result;
        int32_t count = got / unitBytes;
        int32_t taken = 0;  // units of this block that belong to the text (not yet appended)
        int32_t i = 0;
        bool ended = false;
        int32_t endBytes = 0;  // terminator bytes consumed beyond the text
        for (; i < count; ++i) {
            char16_t u;
            bool mark = false;
            if (unitBytes == 1) {
                u = block[i];
            } else {
                u = zStreamText::LittleEndianUnit(block + 2 * i);
                mark = TakeUnit(&u);
            }
            if (mark) {
                // Dropped from the text; everything before it goes in now.
                if (unitBytes == 2) {
                    result = zStreamText::AppendUnits(text, units, taken);
                    if (result) return result;
                    taken = 0;
                    consumed += 2;
                }
                continue;
            }
            if (havePrev && (prev == kLF || prev == kCR)) {
                bool pair = (prev == kLF && u == kCR) || (prev == kCR && u == kLF);
                if (prev == kCR && unitBytes == 2) {
                    // The CR is the last unit of the text so far: in this block or,
                    // when the block began with the decision, appended before.
                    if (taken > 0) {
                        units[taken - 1] = kLF;
                    } else {
                        text.Data()[text.Length() - 1] = kLF;
                    }
                }
                endBytes = pair ? unitBytes : 0;
                ended = true;
                break;
            }
            if (u == 0) {
                endBytes = unitBytes;
                ended = true;
                break;
            }
            prev = u;
            havePrev = true;
            if (unitBytes == 1) {
                ++taken;
            } else {
                units[taken++] = u;
                consumed += 2;
            }
        }
        if (unitBytes == 1) {
            // Mac OS Roman bytes go in as one run: a block's bytes up to the decision.
            result = zStreamText::AppendMacRoman(text, block, taken);
            consumed += taken;
        } else {
            result = zStreamText::AppendUnits(text, units, taken);
        }
        if (result) return result;
        if (ended) return Seek(start + consumed + endBytes);
        if (got < blockBytes) {
            // The end of the data ends the line; an odd last byte belongs to no unit.
            return Seek(start + consumed + (got % unitBytes));
        }
    }
}

zResult zCFile::ReadCString(zCString& text) {
    if (fd_ < 0) return kInvalidFile;
    if (IsAtEnd()) return kStreamError;
    return ReadLine(text, 1);
}

zResult zCFile::ReadString(zCString& text) {
    if (textMode8_) return ReadCString(text);
    if (fd_ < 0) return kInvalidFile;
    if (IsAtEnd()) return kStreamError;
    return ReadLine(text, 2);
}

zResult zCFile::ReadStringToCR(zCString& text) {
    if (textMode8_) return ReadCString(text);
    if (fd_ < 0) return kInvalidFile;
    if (IsAtEnd()) return kStreamError;
    return ReadUnitsToCR(text);
}

zResult zCFile::WriteCString(const zCString& text, int32_t newline) {
    if (fd_ < 0) return kInvalidFile;
    const char* bytes = zStreamText::ToMacRoman(text, newline);
    if (!bytes) return kOutOfMemory;
    return WriteValue(bytes, static_cast<int32_t>(std::strlen(bytes)));
}

zResult zCFile::WriteString(const zCString& text, int32_t newline) {
    if (textMode8_) return WriteCString(text, newline);
    if (fd_ < 0) return kInvalidFile;
    return zStreamText::WriteUnits(*this, text, newline, 0);
}
