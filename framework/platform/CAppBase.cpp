#include "framework/platform/CAppBase.h"

#include <unistd.h>

#include <cstdlib>

#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/core/stream/zCBasePath.h"

namespace {

// A file named by its UTF-8 path text.
class PlainPath : public zCBasePath {
public:
    explicit PlainPath(std::string utf8) : utf8_(std::move(utf8)) {}
    int32_t IsValid() const override { return !utf8_.empty(); }
    zCString GetPathString() const override {
        zCString text;
        text.AssignUTF8(utf8_);
        return text;
    }

private:
    std::string utf8_;
};

std::string DefaultResourcesFolder() {
    if (const char* folder = std::getenv("ZORVIK_RESOURCES"); folder && *folder) return folder;
    char exe[4096];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return "Resources";
    std::string path(exe, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + "Resources";
}

// The executable's folder and the folder above it, each ending in '/', as system text.
void ExecutableFolders(zCString* contents, zCString* location) {
    contents->Assign(u"");
    location->Assign(u"");
    char exe[4096];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return;
    std::string folder(exe, static_cast<size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    contents->AssignUTF8(folder);
    std::string above = folder.substr(0, folder.size() - 1);
    above.erase(above.rfind('/') + 1);
    location->AssignUTF8(above.empty() ? std::string("/") : above);
}

}  // namespace

constinit zCServiceSlot<CAppLayerHooks> gAppLayerHooks;

CAppBase::CAppBase()
    : imageDecoderInstalled_(gImageDecoder, &imageDecoder_),
      resourcesFolder_(DefaultResourcesFolder()) {
    gApplication.Install(this);
    ExecutableFolders(&contentsPath_, &locationPath_);
    gAppFolders.Install(this);
    startedHooks_ = gAppLayerHooks.Get();
    if (startedHooks_) startedHooks_->Start();
}

CAppBase::~CAppBase() {
    // Pooled objects may still reach the application while they go; pooled fonts need
    // the font engine, which the hooks stop after them.
    for (CResourcePool& pool : pools_) pool.DeleteAll();
    if (startedHooks_) startedHooks_->Stop();
    stringTable_.Clear();
    ClearFileTypeRegistry();
    if (gAppFolders.Get() == this) gAppFolders.Install(nullptr);
    if (gApplication.Get() == this) gApplication.Install(nullptr);
}

// No window exists yet, so there is no widget cursor: only the system arrow's flag.
void CAppBase::HideSystemCursor() { systemCursorShown_ = 0; }
void CAppBase::ShowSystemCursor() { systemCursorShown_ = 1; }
void CAppBase::HideAllCursors() { HideSystemCursor(); }
void CAppBase::ShowWidgetCursor() {}
int32_t CAppBase::IsWidgetCursorShown() const { return 0; }

// The application first, then the hub. The current window's root widget comes last
// once windows exist; until then routing ends after the hub.
int32_t CAppBase::RouteCommand(uint32_t id, intptr_t p1, intptr_t p2) {
    int32_t answer = OnCommand(id, p1, p2);
    if (answer == 0) answer = OfferCommandToHub(id, p1, p2);
    return answer;
}

int32_t CAppBase::AddCommandTarget(zCCmdTarget* target) { return hub_.AddTarget(target); }
void CAppBase::RemoveCommandTarget(zCCmdTarget* target) { hub_.RemoveTarget(target); }
int32_t CAppBase::OfferCommandToHub(uint32_t id, intptr_t p1, intptr_t p2) { return hub_.OnCommand(id, p1, p2); }

CResourcePool* CAppBase::GetResourcePool(int32_t kind) {
    return kind >= 0 && kind < kResourcePoolKinds ? &pools_[kind] : nullptr;
}

zCResourceObject* CAppBase::FindResourceById(int32_t kind, uint32_t id) {
    return FindPooledResourceById(pools_, kind, id);
}

zCResourceObject* CAppBase::FindResourceByName(int32_t kind, const zCString& name) {
    return FindPooledResourceByName(pools_, kind, name);
}

void CAppBase::CountHeartbeatTick() {
    if ((++heartbeatTicks_ & 0xFF) == 0) audioManager_.DisposeFinished();
}

int32_t CAppBase::OnCommand(uint32_t, intptr_t, intptr_t) { return 0; }

zResult CAppBase::OpenRelativeFile(zCFile& file, const zCString& relativePath, int32_t mode, int32_t base) {
    if (base != 0 || relativePath.Length() == 0) return kBadParameter;
    return file.Open(PlainPath(resourcesFolder_ + "/" + relativePath.ToUTF8()), mode);
}

zResult CAppBase::LoadSystemResources(const zCString& secondResourceFile) {
    zResult first = kSuccess;
    auto note = [&first](zResult result) {
        if (first == kSuccess) first = result;
        return result;
    };
    // First of all, so that every type list, dialog and image operation sees the codec
    // types; a registry short of a type is no reason to stop.
    BuildFileTypeRegistry();
    if (note(OpenRelativeFile(systemFile_, zCString(u"system.zrf"), zCFile::kReadOnly, 0)) == kSuccess)
        note(systemDirectory_.Build(&systemFile_));
    if (note(OpenRelativeFile(secondFile_, secondResourceFile, zCFile::kReadOnly, 0)) == kSuccess)
        note(secondDirectory_.Build(&secondFile_));
    note(stringTable_.LoadFromFile(zCString(u"system.zsf")));
    return first;
}
