// Lays the input out as stencil collections on disk and lets the stencil picker find
// them: a few collection names, then files (a folder choice, a name and a body) put in
// the application and user stencil folders of a private temporary folder. Names the
// file system refuses are skipped. The picker then scans the collections, lists the
// files of each and makes every file's preview, as its grid does.
//
// Input: count (low two bits: 0..3 collections), each collection as a length byte and
// its name; then files until the input ends: folder byte, name length byte, name,
// body length (u16, little-endian) and body.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/app/SupportFolder.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/stencils/CKV3FrisketPicker.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/core/text/zCString.h"
#include "framework/imagefiles/zCImageFileDecoder.h"
#include "framework/widgets/mask/CMaskWidget.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/FakeAppServices.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxInput = 1u << 18;

struct CollectionFuzzSetup {
    CollectionFuzzSetup() {
        (void)BuildFileTypeRegistry();
        std::error_code ignored;
        const fs::path base = fs::temp_directory_path(ignored) / ("stencil_collection_" + std::to_string(::getpid()));
        root = base.string();
        fs::create_directories(base / "data", ignored);
        ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
        contentsText = zCString((root + "/").c_str());
        folders = std::make_unique<FakeAppFolders>(contentsText.Data(), contentsText.Data());
        (void)app.stringTable.AddString(0xB2D05E01u, zCString(u"Fuzz Painter"), zCString());
        (void)app.stringTable.AddString(0xB2D05F19u, zCString(u"Resources:Stencils"), zCString());
        (void)app.stringTable.AddString(0xB2D05F1Au, zCString(u"Basic Shapes"), zCString());
        (void)app.stringTable.AddString(0xB2D05F49u, zCString(u"<ruler>|Ruler"), zCString());
    }
    ~CollectionFuzzSetup() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    FakeAppServices app;
    zCImageFileDecoder decoder;
    zCServiceScope<zCImageDecoder> installed{gImageDecoder, &decoder};
    std::string root;
    zCString contentsText;
    std::unique_ptr<FakeAppFolders> folders;
};

// The next byte, 0 past the end.
struct CollectionReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Bytes(size_t n) {
        n = std::min(n, size - at);
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

// A name the folder may hold: one component without a zero byte.
bool UsableName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CollectionFuzzSetup setup;
    if (size < 1 || size > kMaxInput) return 0;
    std::error_code ignored;
    const fs::path app = fs::path(setup.root) / "Resources" / "Stencils";
    fs::remove_all(app.parent_path(), ignored);
    // The user's data folder goes too, and comes back empty: the support folder is made
    // inside it, never the data folder itself.
    fs::remove_all(fs::path(setup.root) / "data", ignored);
    fs::create_directories(fs::path(setup.root) / "data", ignored);
    fs::create_directories(app, ignored);
    zCFolderRef userRef;
    // Without a support folder nothing below would run: a harness that tests nothing.
    if (GetSupportFolder(userRef) != kSuccess) __builtin_trap();
    const fs::path user = fs::path(userRef.GetPath().ToUTF8()) / "Resources" / "Stencils";
    fs::create_directories(user, ignored);

    CollectionReader in{data, size};
    std::vector<fs::path> targets{app, user};
    const int32_t collections = in.Byte() & 3;
    for (int32_t i = 0; i < collections; ++i) {
        const std::string name = in.Bytes(in.Byte());
        if (!UsableName(name)) continue;
        // The same name in both places: one collection with two folders.
        for (const fs::path& base : {app, user}) {
            if (fs::create_directories(base / name, ignored) || fs::is_directory(base / name, ignored))
                targets.push_back(base / name);
        }
    }
    while (in.More()) {
        const fs::path& folder = targets[in.Byte() % targets.size()];
        const std::string name = in.Bytes(in.Byte());
        const size_t length = in.Byte() | (static_cast<size_t>(in.Byte()) << 8);
        const std::string body = in.Bytes(length);
        if (!UsableName(name)) continue;
        std::ofstream out(folder / name, std::ios::binary);
        if (out) out.write(body.data(), static_cast<std::streamsize>(body.size()));
    }

    CKV3FrisketPicker picker;
    (void)picker.ScanCollections();
    if (picker.collections.size != picker.userFolders.size) __builtin_trap();
    for (int32_t c = 0; c < picker.collections.size; ++c) {
        (void)picker.FillFiles(c);  // what memory left out is not listed
        for (int32_t i = 0; i < picker.files.size; ++i) {
            if (!picker.files.data[i]) {
                if (i != picker.files.size - 1) __builtin_trap();
                continue;
            }
            (void)picker.AddRecentStencil(*picker.files.data[i]);
            CWidget entry;
            auto* preview = new CMaskWidget();
            preview->resourceId = kPickerFilePreviewId;
            (void)preview->SetSize(64, 60, 0);
            if (entry.AddChild(preview, 0) != kSuccess) {
                delete preview;
                continue;
            }
            (void)entry.SetUserValue(0, static_cast<uint32_t>(i));
            CKV2Button control;
            control.widget = &entry;
            (void)picker.ShowFilePreview(&control);  // a preview memory refused stays empty
            control.widget = nullptr;
            if (preview->GetWidth() > 64 || preview->GetHeight() > 60) __builtin_trap();
        }
    }
    if (picker.recentFiles.size > kPickerRecentLimit) __builtin_trap();
    (void)picker.FillFiles(kPickerRecentSelection);  // likewise
    return 0;
}
