#include "framework/FileIO/zSpecialFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/containers/zCArray.h"
#include "framework/host/dialogs.h"
#include "framework/host/launch.h"

namespace {

bool IsAbsolute(const char* text) { return text && text[0] == '/'; }

// The user's home folder: $HOME, else the account's entry (unless the lookup is of the
// environment only); empty when none names one.
std::string Home(HomeLookup lookup = HomeLookup::kEnvironmentThenAccount) {
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home)) return home;
    if (lookup == HomeLookup::kEnvironmentOnly) return std::string();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        IsAbsolute(found->pw_dir)) {
        return found->pw_dir;
    }
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are
// to be ignored), else the home folder's default below it.
std::string BaseFolder(const char* variable, const char* belowHome,
                       HomeLookup lookup = HomeLookup::kEnvironmentThenAccount) {
    const char* value = std::getenv(variable);
    if (IsAbsolute(value)) return value;
    const std::string home = Home(lookup);
    return home.empty() ? home : home + belowHome;
}

// The folder the user-dirs file names for key ("XDG_DOCUMENTS_DIR"), else the home's
// fallback folder. The file is the user's: lines past a sane length, values that are
// neither "$HOME..." nor absolute, and unknown escapes are passed over.
std::string UserFolder(const char* key, const char* fallback) {
    const std::string home = Home();
    const std::string config = BaseFolder("XDG_CONFIG_HOME", "/.config");
    std::string found;
    if (!config.empty()) {
        std::ifstream file(config + "/user-dirs.dirs");
        const std::string prefix = std::string(key) + "=\"";
        std::string line;
        for (int lines = 0; lines < 1000 && std::getline(file, line); ++lines) {
            if (line.size() > 4096) continue;
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
            std::string value;
            bool closed = false;
            for (size_t i = start + prefix.size(); i < line.size(); ++i) {
                if (line[i] == '"') {
                    closed = true;
                    break;
                }
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                value += line[i];
            }
            if (!closed) continue;
            if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
                if (home.empty()) continue;
                found = home + value.substr(5);
            } else if (!value.empty() && value[0] == '/') {
                found = value;
            }
        }
    }
    if (found.empty() && !home.empty()) found = home + fallback;
    return found;
}

bool FolderIsThere(const std::string& path) {
    struct stat info {};
    return !path.empty() && path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

// Sets the folder when a folder is there: 0, else 24 with the folder untouched.
zResult SetIfFolder(const std::string& path, zCFolderRef& folder) {
    if (!FolderIsThere(path)) return kCreateObjectError;
    const zFSRef ref{path};
    return folder.SetFromFSRef(&ref) == kSuccess ? kSuccess : kCreateObjectError;
}

zResult Open(const std::string& target) {
    return host::GetLauncher().Open(target) ? kSuccess : kFileNotFound;
}

zResult LaunchAt(const zCString& path, bool osText, host::Launcher::LateFailure lateFailure = nullptr) {
    // No text names no file (the conversion would take it for the root folder).
    if (path.Length() == 0 || path[0] == u'-') return kFileNotFound;
    zFSRef ref;
    if (PathToFSRef(path, &ref, osText) != 0) return kFileNotFound;
    if (!lateFailure) return Open(ref.path);
    return host::GetLauncher().OpenAndWatch(ref.path, std::move(lateFailure)) ? kSuccess : kFileNotFound;
}

bool IsSchemeUnit(char16_t unit, bool first) {
    const bool letter = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
    if (first) return letter;
    return letter || (unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'-' || unit == u'.';
}

bool IsHexUnit(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
}

// An absolute URL as RFC 3986 spells one: a scheme, ':' and then only unreserved and
// reserved characters and complete percent escapes. No blanks, controls or other text.
bool IsURL(const zCString& text) {
    int32_t colon = 0;
    while (colon < text.Length() && IsSchemeUnit(text[colon], colon == 0)) ++colon;
    if (colon == 0 || colon >= text.Length() || text[colon] != u':') return false;
    static const char kAllowed[] = "-._~:/?#[]@!$&'()*+,;=";
    for (int32_t i = colon + 1; i < text.Length(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'%') {
            if (i + 2 >= text.Length() || !IsHexUnit(text[i + 1]) || !IsHexUnit(text[i + 2])) return false;
            i += 2;
        } else if (!IsSchemeUnit(unit, false) && !(unit < 0x80 && unit != 0 && std::strchr(kAllowed, char(unit)))) {
            return false;
        }
    }
    return true;
}

}  // namespace

zResult GetDocumentsFolder(zCFolderRef& folder) {
    return SetIfFolder(UserFolder("XDG_DOCUMENTS_DIR", "/Documents"), folder);
}

zResult GetPreferencesFolder(zCFolderRef& folder) {
    return SetIfFolder(BaseFolder("XDG_CONFIG_HOME", "/.config"), folder);
}

zResult GetMusicFolder(zCFolderRef& folder) { return SetIfFolder(UserFolder("XDG_MUSIC_DIR", "/Music"), folder); }

zResult GetPicturesFolder(zCFolderRef& folder) {
    return SetIfFolder(UserFolder("XDG_PICTURES_DIR", "/Pictures"), folder);
}

zResult GetHomeFolder(zCFolderRef& folder) { return SetIfFolder(Home(), folder); }

zResult GetAppSupportFolder(zCFolderRef& folder) {
    return SetIfFolder(BaseFolder("XDG_DATA_HOME", "/.local/share"), folder);
}

zResult MakePreferencesFolder(zCFolderRef& folder) {
    const std::string path = BaseFolder("XDG_CONFIG_HOME", "/.config");
    if (const zResult r = MakeFolderWithParents(path)) return r;
    return SetIfFolder(path, folder);
}

zResult MakeAppSupportFolder(zCFolderRef& folder) {
    const std::string path = BaseFolder("XDG_DATA_HOME", "/.local/share");
    if (const zResult r = MakeFolderWithParents(path)) return r;
    return SetIfFolder(path, folder);
}

zResult MakeFolderWithParents(const std::string& path) {
    if (!IsAbsolute(path.c_str()) || path.find('\0') != std::string::npos) return kCreateObjectError;
    // Each component in turn, from the root down: one made by someone else meanwhile
    // is as good as one made here.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && part.back() != '/' && !FolderIsThere(part) && ::mkdir(part.c_str(), 0700) != 0 &&
            !FolderIsThere(part))
            return kCreateObjectError;
        if (end == std::string::npos) break;
    }
    return FolderIsThere(path) ? kSuccess : kCreateObjectError;
}

std::string GetCacheHomePath(HomeLookup lookup) { return BaseFolder("XDG_CACHE_HOME", "/.cache", lookup); }

zResult ChooseFolder(zCFolderRef& folder) {
    std::string chosen;
    switch (host::GetDialogs().ChooseFolder(std::string(), chosen)) {
        case host::DialogAnswer::kCancelled:
            return kHandledResult;
        case host::DialogAnswer::kFailed:
            return kCreateObjectError;
        case host::DialogAnswer::kNoMemory:
            return kOutOfMemory;
        case host::DialogAnswer::kChosen:
            break;
    }
    if (chosen.empty()) return kHandledResult;
    return SetIfFolder(chosen, folder);
}

zResult SplitFSRefPath(const zFSRef* ref, zCString& volume, zCString& folder, zCString& name) {
    (void)volume.Assign(u"");  // only out of memory fails: the text is then left short
    (void)folder.Assign(u"");
    struct stat item {};
    if (!ref || ref->path.empty() || ref->path.find('\0') != std::string::npos ||
        ::stat(ref->path.c_str(), &item) != 0) {
        return kBadParameter;
    }
    zCString text(u"");
    text.AssignUTF8(ref->path);
    text.Trim(u'/');
    zCArray<zCString> parts;
    if (text.Length() > 0) text.Split(parts, u'/');
    const zCString last = parts.size > 0 ? parts.data[parts.size - 1] : zCString(u"");
    // A volume's root: the root folder, or a folder on another device than its parent.
    struct stat parent {};
    const std::string above = ref->path + "/..";
    const bool volumeRoot = text.Length() == 0 || (S_ISDIR(item.st_mode) && ::stat(above.c_str(), &parent) == 0 &&
                                                   parent.st_dev != item.st_dev);
    if (volumeRoot) {
        (void)name.Assign(u"");  // only out of memory fails: the text is then left short
        (void)volume.Assign(last);
        volume.Append(u':');
        return kSuccess;
    }
    (void)name.Assign(last);
    bool leading = true;
    for (int32_t i = 0; i + 1 < parts.size; ++i) {
        zCString& target = leading ? volume : folder;
        target += parts.data[i];
        target.Append(u':');
        if (leading && !parts.data[i].Equals("Volumes")) leading = false;
    }
    return kSuccess;
}

zResult LaunchPath(const zCString& path) { return LaunchAt(path, false); }

zResult LaunchPath(const zCString& path, host::Launcher::LateFailure lateFailure) {
    return LaunchAt(path, false, std::move(lateFailure));
}

zResult LaunchFileRef(zCFPath& file) {
    const zFSRef* ref = file.GetFSRef();
    if (!ref || ref->path.empty()) return kFileNotFound;
    return Open(ref->path);
}

zResult LaunchFile(const zCBasePath& file) { return LaunchAt(file.GetPath(), file.IsOSPath()); }

zResult LaunchFile(const zCBasePath& file, const zCString&) { return LaunchFile(file); }

zResult OpenURL(const zCString& url) {
    if (!IsURL(url)) return kFileNotFound;
    return Open(url.ToUTF8());
}

zResult OpenURL(const zCString& url, host::Launcher::LateFailure lateFailure) {
    if (!IsURL(url)) return kFileNotFound;
    return host::GetLauncher().OpenAndWatch(url.ToUTF8(), std::move(lateFailure)) ? kSuccess : kFileNotFound;
}
