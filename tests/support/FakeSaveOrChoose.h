#pragma once
// Stands in for the save-or-choose step of downloads: records the reference and access
// each call asked for and opens a file of the test's choosing, as a user picking it in
// the dialog would. Installs itself for its lifetime. Header-only, so the support
// library needs no network layer.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/FileIO/zCFRef.h"
#include "framework/Network/zCSaveOrChoose.h"
#include "framework/core/stream/zCFile.h"

class FakeSaveOrChoose final : public zCSaveOrChoose {
public:
    // Every call opens `chosen` (UTF-8 path); an empty one answers `result` instead.
    explicit FakeSaveOrChoose(std::string chosen, zResult result = kUserCancelled)
        : chosen_(std::move(chosen)), result_(result) {}

    zResult SaveOrChooseFile(zCFile& stream, zCFRef& file, int32_t access) override {
        asked.push_back(file.GetPathString().ToUTF8());
        accesses.push_back(access);
        if (chosen_.empty()) return result_;
        zCString path;
        path.AssignUTF8(chosen_);
        return stream.Open(zCFRef(path), access);
    }

    std::vector<std::string> asked;
    std::vector<int32_t> accesses;

private:
    std::string chosen_;
    zResult result_;
    zCServiceScope<zCSaveOrChoose> installed_{gSaveOrChoose, this};
};
