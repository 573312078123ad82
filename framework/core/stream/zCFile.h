#pragma once
// A stream over a file on disk. Created closed; owns the open file and closes it on
// Close and in the destructor. Positions and lengths are 64-bit.

#include "framework/core/stream/zCStream.h"

class zCBasePath;

// The system's error number of the last write, sync, close or rename of a file that
// failed on this thread, 0 when none did since it was cleared. A save clears it as it
// begins, so that a failed save can say what the system refused (a full disk, no
// permission) rather than guess from the disk afterwards.
int LastFileWriteError();
void NoteFileWriteError(int error);
void ClearFileWriteError();

class zCFile : public zCStream {
public:
    // The access modes of Open.
    enum : int32_t {
        kReadWrite = 0,       // created when missing
        kReadOnly = 1,        // not created (17)
        kWriteTruncate = 2,   // created when missing, emptied when present
        kWriteExisting = 3,   // not created (17)
    };

    // The value is kept and used by nothing.
    explicit zCFile(int32_t value = 0);
    ~zCFile() override;
    zCFile(const zCFile&) = delete;
    zCFile& operator=(const zCFile&) = delete;

    // Opens the file a path names, closing any file still open first. 6 for an invalid
    // path or (for a path that is not a file reference) an unknown mode, which is also
    // reported to the user; 17 for a missing file that the mode does not create, a
    // missing folder or a name that is not a regular file (a folder, a FIFO, a device:
    // read only, such a name is refused without waiting on it); 16 for any other
    // failure. The stream is closed after any failure.
    zResult Open(const zCBasePath& path, int32_t mode);
    // Takes over a descriptor already open on a regular file, closing any file still
    // open first; for files reached without a path that could change under the caller.
    // 17 (and the descriptor closed) when it is not a regular file, 6 when negative.
    zResult Adopt(int fd);
    // 0 when closed or closed now; 15 when the system reports an error (the file is
    // released all the same).
    zResult Close();
    int32_t IsOpen() const { return fd_ >= 0; }
    int32_t GetValue() const { return value_; }
    // The open file's descriptor, -1 when closed; it stays the stream's own.
    int Descriptor() const { return fd_; }

    // The length, or -1 when closed or when it does not fit in 31 bits.
    int32_t GetLength();
    // Reads count bytes with no end test first: reaching the end is success. 6 when
    // closed (or count is negative), 16 on a read error.
    zResult ReadRaw(void* buffer, int32_t count);
    // Writes count bytes: 6 when closed (or count is negative), 16 on a write error.
    zResult WriteRaw(const void* data, int32_t count);
    // As ReadRaw, storing the bytes actually read in done, also on failure.
    zResult ReadCounted(void* buffer, int32_t count, uint32_t* done);

    // A line ends at LF, CR, LF CR, CR LF or a zero byte; the first byte of a two-byte
    // end (or the single LF or CR) stays in the text, a zero byte does not.
    zResult ReadCString(zCString& text) override;
    // As ReadCString for UTF-16 units, except that a CR ending a line becomes LF. Byte-
    // order marks switch byte swapping and are dropped.
    zResult ReadString(zCString& text) override;
    zResult ReadStringToCR(zCString& text) override;
    zResult ReadBytes(void* buffer, int32_t count) override;

    // Mac OS Roman bytes (at most 4095, line end included), no terminating zero.
    zResult WriteCString(const zCString& text, int32_t newline) override;
    // UTF-16 units little-endian, no byte-order mark, no terminating zero.
    zResult WriteString(const zCString& text, int32_t newline) override;
    zResult WriteBytes(const void* data, int32_t count) override;

    zResult Rewind() override;
    zResult SeekToEnd() override;
    zResult GetPosition64(int64_t* position) override;
    // A position past the end is allowed; writing there fills the gap with zero bytes.
    zResult Seek(int64_t position) override;
    int32_t IsAtEnd() override;
    int64_t GetLength64() override;

protected:
    zResult ReadAvailable(void* buffer, int32_t count, int32_t* done) override;
    zResult ReadValue(void* value, int32_t width) override;
    zResult WriteValue(const void* value, int32_t width) override;

private:
    // Reads a line of 8-bit (unitBytes 1) or UTF-16 (unitBytes 2) text.
    zResult ReadLine(zCString& text, int32_t unitBytes);

    int32_t value_;
    int fd_ = -1;
    // The descriptor's offset as this stream moved it, so that telling the position asks
    // nothing of the system; -1 when the system could not say it on adopting.
    int64_t at_ = -1;
};
