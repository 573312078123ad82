#pragma once
// A stream laid over another that passes everything through, except the one write that
// would cover a chosen offset of the underlying stream: that write puts nothing down and
// gives 16, and the writes after it go through again (as after a passing disk error), so
// a writer that drops the result goes on and leaves a file with a hole. The failing
// write notes the system error it is given, as a file's failed write does.

#include <cstdint>

#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCStream.h"

class FailAtStream : public zCStream {
public:
    explicit FailAtStream(int64_t failAt, int error = 0) : zCStream(kKindFile), failAt_(failAt), error_(error) {}

    void SetBase(zCStream* base) { base_ = base; }
    bool Failed() const { return failed_; }

    zResult ReadCString(zCString& text) override { return base_->ReadCString(text); }
    zResult ReadString(zCString& text) override { return base_->ReadString(text); }
    zResult ReadStringToCR(zCString& text) override { return base_->ReadStringToCR(text); }
    zResult ReadBytes(void* buffer, int32_t count) override { return base_->ReadBytes(buffer, count); }
    // Text lines are only the header's, which comes before any chunk.
    zResult WriteCString(const zCString& text, int32_t newline) override { return base_->WriteCString(text, newline); }
    zResult WriteString(const zCString& text, int32_t newline) override { return base_->WriteString(text, newline); }
    zResult WriteBytes(const void* data, int32_t count) override {
        return Fails(count) ? kStreamError : base_->WriteBytes(data, count);
    }
    zResult Rewind() override { return base_->Rewind(); }
    zResult SeekToEnd() override { return base_->SeekToEnd(); }
    zResult GetPosition64(int64_t* position) override { return base_->GetPosition64(position); }
    zResult Seek(int64_t position) override { return base_->Seek(position); }
    int32_t IsAtEnd() override { return base_->IsAtEnd(); }
    int64_t GetLength64() override { return base_->GetLength64(); }

protected:
    // Writers never read partially.
    zResult ReadAvailable(void*, int32_t, int32_t*) override { return kNotImplemented; }
    zResult ReadValue(void* value, int32_t width) override { return base_->ReadBytes(value, width); }
    zResult WriteValue(const void* value, int32_t width) override {
        return Fails(width) ? kStreamError : base_->WriteBytes(value, width);
    }

private:
    bool Fails(int32_t count) {
        if (failed_) return false;
        const int64_t at = base_->Tell();
        failed_ = at <= failAt_ && failAt_ < at + count;
        if (failed_ && error_ != 0) NoteFileWriteError(error_);
        return failed_;
    }

    zCStream* base_ = nullptr;
    int64_t failAt_;
    int error_;
    bool failed_ = false;
};
