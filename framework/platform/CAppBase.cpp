#include "framework/platform/CAppBase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zCFRelative.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/core/base/zError.h"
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

std::string ResourcesOverrideFromEnvironment() {
    const char* folder = std::getenv("ZORVIK_RESOURCES");
    return folder && *folder ? std::string(folder) : std::string();
}

// The executable's folder and the folder above it, each ending in '/', as system text.
void ExecutableFolders(zCString* contents, zCString* location) {
    (void)contents->Assign(u"");  // only out of memory fails: the text is then left short
    (void)location->Assign(u"");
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

CAppBase::CAppBase(CAppLayerHooks* hooks)
    : imageDecoderInstalled_(gImageDecoder, &imageDecoder_), resourcesOverride_(ResourcesOverrideFromEnvironment()) {
    gApplication.Install(this);
    ExecutableFolders(&contentsPath_, &locationPath_);
    gAppFolders.Install(this);
    startedHooks_ = hooks ? hooks : gAppLayerHooks.Get();
    if (startedHooks_) startedHooks_->Start();
}

CAppBase::~CAppBase() {
    // Pooled objects may still reach the application while they go; pooled fonts need
    // the font engine, which the hooks stop after them.
    for (CResourcePool& pool : pools_) pool.DeleteAll();
    if (startedHooks_) startedHooks_->Stop();
    (void)stringTable_.Clear();  // emptying cannot fail
    if (IsPipeActive()) DeletePipeSockets();
    ClearFileTypeRegistry();
    if (gAppFolders.Get() == this) gAppFolders.Install(nullptr);
    if (gApplication.Get() == this) gApplication.Install(nullptr);
}

zResult CAppBase::CreatePenInputState() {
    if (penInputState_) return kSuccess;
    penInputState_.reset(new (std::nothrow) CPenInputState());
    return penInputState_ ? kSuccess : kOutOfMemory;
}

// No window exists yet, so there is no widget cursor: only the system arrow's flag.
void CAppBase::HideSystemCursor() { systemCursorShown_ = 0; }
void CAppBase::ShowSystemCursor() { systemCursorShown_ = 1; }
void CAppBase::HideAllCursors() { HideSystemCursor(); }
void CAppBase::ShowWidgetCursor() {}
int32_t CAppBase::IsWidgetCursorShown() const { return 0; }

// The application first, then the hub. The shell's application adds the current
// window's root widget after them.
int32_t CAppBase::RouteMessage(uint32_t id, intptr_t p1, intptr_t p2) {
    int32_t answer = OnCommand(id, p1, p2);
    if (answer == 0) answer = DispatchToHub(id, p1, p2);
    return answer;
}

int32_t CAppBase::AddCommandTarget(zCCmdTarget* target) { return hub_.AddTarget(target); }
void CAppBase::RemoveCommandTarget(zCCmdTarget* target) { hub_.RemoveTarget(target); }
int32_t CAppBase::DispatchToHub(uint32_t id, intptr_t p1, intptr_t p2) { return hub_.OnCommand(id, p1, p2); }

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

std::string CAppBase::GetResourcesFolder() const {
    if (!resourcesOverride_.empty()) return resourcesOverride_;
    return contentsPath_.ToUTF8() + resourcesFolderName_.ToUTF8();
}

zResult CAppBase::OpenRelativeFile(zCFile& file, const zCString& relativePath, int32_t mode, int32_t base) {
    if (base != 0 || relativePath.Length() == 0) return kBadParameter;
    return file.Open(PlainPath(GetResourcesFolder() + "/" + relativePath.ToUTF8()), mode);
}

// Without a test's folder these are the application's relative paths
// "Resources:<name>" on the contents folder.
// The caller tests whether the file opened.
void CAppBase::OpenResourceFile(zCFile& file, const zCString& name) {
    if (resourcesOverride_.empty()) {
        zCString relative(resourcesFolderName_);
        relative.Append(u':');
        relative += name;
        (void)::OpenRelativeFile(file, relative, zCFile::kReadOnly, 0);
    } else {
        (void)OpenRelativeFile(file, name, zCFile::kReadOnly, 0);
    }
}

bool CAppBase::ResourceFileExists(const zCString& name) {
    if (resourcesOverride_.empty()) {
        zCString relative(resourcesFolderName_);
        relative.Append(u':');
        relative += name;
        return RelativeFileExists(relative, 0) != 0;
    }
    zCString path;
    path.AssignUTF8(resourcesOverride_ + "/" + name.ToUTF8());
    return FileExists(zCFRef(path)) != 0;
}

std::string CAppBase::ResourceFilePath(const zCString& name) const {
    if (!resourcesOverride_.empty()) return resourcesOverride_ + "/" + name.ToUTF8();
    zCString relative(resourcesFolderName_);
    relative.Append(u':');
    relative += name;
    return zCFRelative(relative, 0).GetPath().ToUTF8();
}

zResult CAppBase::RefuseResourceNotFile(const zCString& name) const {
    const std::string path = ResourceFilePath(name);
    // Looked at, never opened: a FIFO would hold the start until another program wrote.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return kSuccess;
    // The string table may be the very file at fault: these words are the program's own.
    zCString text;
    text.AssignUTF8("The program's resource file \u201C" + path + "\u201D " +
                    (S_ISDIR(info.st_mode) ? "is a folder, not a file."
                                           : "is not a regular file but a pipe, a device or a socket.") +
                    " Install the program again.");
    ReportProblem(zCString("The program could not start."), text);
    return kHandledResult;
}

zResult CAppBase::LoadSystemResources() {
    // First of all, so that every type list, dialog and image operation sees the codec
    // types; a registry short of a type is no reason to stop.
    (void)BuildFileTypeRegistry();
    if (const zResult r = RefuseResourceNotFile(systemResourceFileName_)) return r;
    OpenResourceFile(systemFile_, systemResourceFileName_);
    if (!systemFile_.IsOpen()) return kSuccess;
    zResult result = systemDirectory_.Build(&systemFile_);
    if (result != kSuccess) return result;
    if (const zResult r = RefuseResourceNotFile(systemStringFileName_)) return r;
    if (ResourceFileExists(systemStringFileName_)) {
        result = stringTable_.LoadFromFile(systemStringFileName_);
        if (result != kSuccess) return result;
    }
    // only out of memory fails: the text is then left short
    if (secondResourceFileName_.Length() == 0) (void)secondResourceFileName_.Assign(systemResourceFileName_);
    if (const zResult r = RefuseResourceNotFile(secondResourceFileName_)) return r;
    OpenResourceFile(secondFile_, secondResourceFileName_);
    if (!secondFile_.IsOpen()) return kSuccess;
    return secondDirectory_.Build(&secondFile_);
}
