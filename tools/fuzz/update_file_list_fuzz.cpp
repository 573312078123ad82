// Feeds an update file list to the transfer manager's list parser, each line of it to
// the line parser, and every record's folder and name to the path check.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/update/CKVUTransferManager.h"
#include "app/update/UpdateFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kUpdateTextBodyLimit + 1) return 0;
    zCMemFile body;
    if (size > 0 && body.WriteBytes(data, static_cast<int32_t>(size)) != kSuccess) return 0;
    CKVUTransferManager manager;
    manager.state = CKVUTransferManager::kWaitingForFileList;
    (void)manager.ParseFileList(body);  // fuzzing: any failure is a fine answer; only crashes and leaks count

    zCString text;
    text.AssignUTF8(std::string(reinterpret_cast<const char*>(data), size));
    zCArray<zCString> lines;
    text.Split(lines, u'\n');
    for (int32_t i = 0; i < lines.size && i < 64; ++i) {
        CFileData record;
        // fuzzing: any failure is a fine answer; only crashes and leaks count
        (void)manager.ParseFileDataLine(lines.data[i], record);
        manager.MatchesLocalFile(record);
        std::vector<std::string> components;
        SplitUpdatePath(record.folder, record.name, components);
        IsSafeUpdateName(record.name);
    }
    for (const CFileData& record : manager.serverFiles) {
        std::vector<std::string> components;
        SplitUpdatePath(record.folder, record.name, components);
    }
    return 0;
}
