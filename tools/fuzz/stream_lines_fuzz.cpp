// Reads the input as text lines through a file stream and a memory stream, in every
// text mode, and checks that each read moves forward.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCBasePath.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"

namespace {

class Path final : public zCBasePath {
public:
    explicit Path(const std::string& utf8) { text_.AssignCFString(utf8); }
    int32_t IsValid() const override { return text_.Length() > 0; }
    zCString GetPathString() const override { return zCString(text_); }

private:
    zCString text_;
};

// One private folder for the whole run, removed at exit; its file is rewritten for
// each input.
std::string gFolder;
std::string gFile;

void RemoveScratch() {
    std::remove(gFile.c_str());
    rmdir(gFolder.c_str());
}

const std::string& ScratchFile() {
    if (gFile.empty()) {
        char folder[] = "/tmp/zorvik-fuzz-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        gFolder = folder;
        gFile = gFolder + "/lines.txt";
        std::atexit(RemoveScratch);
    }
    return gFile;
}

void ReadAll(zCStream& s, zResult (zCStream::*read)(zCString&)) {
    zCString line;
    int64_t before = s.Tell();
    while (!s.IsAtEnd()) {
        if ((s.*read)(line) != kSuccess) break;
        int64_t after = s.Tell();
        if (after <= before) std::abort();  // a read that does not advance would hang a caller
        before = after;
    }
}

void ReadEveryWay(zCStream& s) {
    for (int32_t mode8 : {0, 1}) {
        s.SetTextMode8(mode8);
        for (auto read : {&zCStream::ReadString, &zCStream::ReadCString, &zCStream::ReadStringToCR}) {
            (void)s.Rewind();  // fuzzing: any failure is a fine answer; only crashes and leaks count
            ReadAll(s, read);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    {
        CMemBlock block(static_cast<uint32_t>(size));
        if (size) block.CopyFrom(data, size);
        zCMemFile memory(&block);
        ReadEveryWay(memory);
    }
    if (FILE* out = std::fopen(ScratchFile().c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, out);
        std::fclose(out);
        zCFile file;
        if (file.Open(Path(ScratchFile()), zCFile::kReadOnly) == kSuccess) ReadEveryWay(file);
    }
    return 0;
}
