#pragma once
// The string-table files the update's version data come from, written into a private
// folder: its "Resources" folder is the application's resources folder.

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/core/stream/zCFile.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/TempFolder.h"

class VersionFiles {
public:
    using Records = std::vector<std::pair<std::string, std::string>>;  // key, text

    explicit VersionFiles(FakeAppServices& app) {
        app.resourcesFolder = folder.File("Resources");
        folders.contents.AssignUTF8(folder.Path() + "/");
        ::mkdir(folder.File("Resources").c_str(), 0700);
    }
    // Writes Resources:<name> with the keyed records, each under an id of its own.
    void Write(const std::string& name, const Records& records) {
        zCFile file;
        zCString text;
        text.AssignUTF8(folder.File("Resources/" + name));
        zCFRef reference(text);
        if (file.Open(reference, zCFile::kWriteTruncate) != kSuccess) return;
        for (const auto& [key, value] : records) {
            zCString k;
            zCString v;
            k.AssignUTF8(key);
            v.AssignUTF8(value);
            // A file that cannot be written reads back short, which the tests compare.
            (void)file.WriteU32(nextId_++);
            (void)file.WriteI32(0);
            (void)file.WriteString(k, 1);
            (void)file.WriteString(v, 1);
        }
        (void)file.Close();
    }

    TempFolder folder;
    FakeAppFolders folders{u"", u""};

private:
    uint32_t nextId_ = 1;
};
