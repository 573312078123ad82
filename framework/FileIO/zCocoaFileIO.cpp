/*
 * Turns UTF-16 path text into system paths for std::filesystem and POSIX calls, and splits or
 * joins path text without touching the disk. File operations pass their units and count through
 * SystemPath, look at what the disk holds, and only then change it. Copy and move refuse an
 * occupied target up front, which is what lets them remove a partial result after a failure. The
 * Cocoa... splitters rewrite their argument with ToSlashes and leave the work to the zPathText
 * function, several of which cut by the length LastComponent gives. No state is kept between
 * calls.
 */
#include "framework/FileIO/zCocoaFileIO.h"

#include <fcntl.h>
#include <mntent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The system's form of a path, or false when the text cannot name a file (it holds
// U+0000, which the system would take as its end).
bool SystemPath(const char16_t* units, int32_t count, fs::path* out) {
    // Null units fail even with a count of 0, while a count of 0 with real units passes and gives
    // an empty path. Callers that need a name therefore test the count themselves.
    if (!units || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (units[i] == 0) return false;
    }
    zCString text;
    if (count > 0) {
        // One unit more than the text is reserved for the terminator written at index count: a
        // 3-unit path needs 4.
        if (text.Reserve(count + 1) != kSuccess) return false;
        std::memcpy(text.Data(), units, size_t(count) * sizeof(char16_t));
        text.Data()[count] = 0;
    }
    *out = fs::path(text.ToUTF8());
    return true;
}

bool Exists(const fs::path& path) {
    std::error_code error;
    // The error overload keeps a failed lookup from throwing and makes it count as missing. Links
    // are followed, so a dangling link is missing here but present to Occupied.
    return fs::exists(path, error);
}

// Something has the path, a dangling link included.
bool Occupied(const fs::path& path) {
    std::error_code error;
    // The link itself is looked at, not what it names. The call must stay left of the && because
    // it sets the error tested on the right.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The absolute path with the links on its existing part resolved and no final separator.
fs::path Resolved(const fs::path& path) {
    std::error_code error;
    // Unlike canonical, this accepts a path whose last parts do not exist yet, which a copy target
    // needs. If it fails, the next line falls back to cleaning up the text alone.
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error) resolved = fs::absolute(path, error).lexically_normal();
    // A path such as "/a/b/" ends in an empty element that would make Inside miss "/a/b/c"; its
    // parent_path is "/a/b". The root has no relative part and is left as it is.
    if (resolved.filename().empty() && resolved.has_relative_path()) resolved = resolved.parent_path();
    return resolved;
}

// The path is the folder or lies beneath it.
bool Inside(const fs::path& folder, const fs::path& path) {
    // Whole elements are compared, not characters: "/a/b" holds "/a/b/c" but not "/a/bc", where
    // the third elements "b" and "bc" differ.
    const fs::path outer = Resolved(folder), inner = Resolved(path);
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        // The end test comes first, since a path shorter than the folder runs out of elements and
        // must not be dereferenced.
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// Links inside a folder copy as links, so that one leading back up the tree ends the copy.
std::error_code CopyTree(const fs::path& source, const fs::path& target) {
    std::error_code error;
    // No overwrite option is given, so a file already standing at a target path is an error and is
    // not replaced.
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return error;
}

// Copies a regular file's bytes to a new file of its permissions; the system's error
// number of a failure (the partial file removed), else 0.
int CopyRegularFile(const fs::path& from, const fs::path& to) {
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here. The type is then
    // checked on the open descriptor, so the file checked is the file read.
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source < 0) return errno;
    struct stat info {};
    const bool looked = ::fstat(source, &info) == 0;
    if (!looked || !S_ISREG(info.st_mode)) {
        // The error number is saved before close, which may overwrite errno.
        const int error = looked ? EINVAL : errno;
        ::close(source);
        return error;
    }
    // O_EXCL refuses a file or link that took the path after the caller's check. The mode carries
    // the source's permission bits, less the process's umask.
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (target < 0) {
        const int error = errno;
        ::close(source);
        return error;
    }
    // CocoaCopyRest also fails when a write takes 0 bytes, which sets no errno. Clearing it first
    // keeps an old value from being reported, and EIO stands in for the unknown reason.
    errno = 0;
    int error = CocoaCopyRest(source, target) ? 0 : (errno != 0 ? errno : EIO);
    ::close(source);
    // Some file systems report a failed write only at close, so its result counts too. An earlier
    // error is kept, being the first cause.
    if (::close(target) != 0 && error == 0) error = errno;
    // Reached only after O_EXCL created the target, so the file removed is the one made here.
    if (error != 0) ::unlink(to.c_str());
    return error;
}

zCString TextOf(const std::string& utf8) {
    zCString text(u"");
    text.AssignUTF8(utf8);
    return text;
}

char16_t* NewUnits(const zCString& text) {
    auto* units = new (std::nothrow) char16_t[size_t(text.Length()) + 1];
    // Lack of memory gives null instead of an exception, and the callers store that null as the
    // entry's name.
    if (!units) return nullptr;
    // An empty text skips the copy and still yields an array of one unit, the terminator.
    if (text.Length() > 0) std::memcpy(units, text.Data(), size_t(text.Length()) * sizeof(char16_t));
    units[text.Length()] = 0;
    return units;
}

}  // namespace

int32_t LoadCocoa() { return 1; }

int32_t CocoaCopyPath(const char16_t* source, int32_t sourceCount, const char16_t* target, int32_t targetCount,
                      bool failIfExists, int* why) {
    (void)failIfExists;  // the copy never replaces: an existing target always fails
    int ignored = 0;
    // The local takes the value when the caller passes no pointer, so the code below can store an
    // error without testing for one.
    int& error = why ? *why : ignored;
    // Set ahead of the checks because two exits rely on it: an unusable path text and a target
    // inside the source both return without storing an error of their own.
    error = EINVAL;
    fs::path from, to;
    if (!SystemPath(source, sourceCount, &from) || !SystemPath(target, targetCount, &to)) return 0;
    if (!Exists(from)) {
        error = ENOENT;
        return 0;
    }
    // Occupied rather than Exists, so that a dangling link at the target also stops the copy.
    if (Occupied(to)) {
        error = EEXIST;
        return 0;
    }
    std::error_code status;
    // Resolved makes the parent right for two awkward forms: a bare "new" gets the current folder
    // instead of an empty parent, and "/x/new/" gets "/x" instead of "/x/new".
    if (!fs::is_directory(Resolved(to).parent_path(), status)) {
        error = ENOTDIR;
        return 0;
    }
    // A folder copied into itself would copy its own copy without end.
    if (Inside(from, to)) return 0;
    // A link named as the source is copied as what it names: a link copied would name
    // nothing from its new folder, or a file outside it.
    if (fs::is_symlink(from, status)) {
        std::error_code resolved;
        from = fs::canonical(from, resolved);
        if (resolved) {
            error = resolved.value();
            return 0;
        }
    }
    if (fs::is_regular_file(from, status)) {
        // Copied by hand, so that a failure keeps the system's reason (a full disk).
        error = CopyRegularFile(from, to);
        return error == 0 ? 1 : 0;
    }
    // Reached by whatever is not a regular file, folders above all. An error code without an error
    // has the value 0, so the next line also reports success.
    const std::error_code copied = CopyTree(from, to);
    error = copied.value();
    if (!copied) return 1;
    // What the failed copy made is its own: nothing had the target before.
    std::error_code removed;
    // A separate error code takes the outcome of the clean-up, so the reason stored for the caller
    // stays that of the copy.
    fs::remove_all(to, removed);
    return 0;
}

bool CocoaCopyRest(int from, int to) {
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            // A signal interrupted the call before any byte was read; nothing is lost by asking
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take fewer bytes than offered. If 10000 of 16384 are taken, the next round
        // offers the remaining 6384 from offset 10000.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            // A write of 0 bytes counts as failure, since repeating it could loop forever.
            if (put <= 0) return false;
            done += put;
        }
    }
}

int32_t CocoaPathInside(const char16_t* folder, int32_t folderCount, const char16_t* path, int32_t pathCount) {
    fs::path outer, inner;
    if (!SystemPath(folder, folderCount, &outer) || !SystemPath(path, pathCount, &inner)) return 0;
    if (folderCount == 0 || pathCount == 0) return 0;
    return Inside(outer, inner) ? 1 : 0;
}

int32_t CocoaCreateDirectory(const char16_t* path, int32_t count) {
    fs::path folder;
    if (!SystemPath(path, count, &folder) || count == 0) return 0;
    if (Exists(folder)) return 1;
    // The umask trims 0777. Only the last folder is made, so a missing parent fails here, as does
    // a dangling link at the path, which Exists does not see.
    return ::mkdir(folder.c_str(), 0777) == 0 ? 1 : 0;
}

int32_t CocoaDeletePath(const char16_t* path, int32_t count) {
    fs::path target;
    if (!SystemPath(path, count, &target) || count == 0) return 0;
    // Occupied sees a dangling link, which Exists would report as already gone and so leave in
    // place.
    if (!Occupied(target)) return 1;
    std::error_code error;
    // Links met in the tree are removed, not followed, so what they name outside it stays.
    fs::remove_all(target, error);
    return error ? 0 : 1;
}

int32_t CocoaPathExists(const char16_t* path, int32_t count) {
    fs::path target;
    if (!SystemPath(path, count, &target) || count == 0) return 0;
    return Exists(target) ? 1 : 0;
}

zCString CocoaAbsolutePath(const zCString& path) {
    fs::path text;
    // The length is tested before path[0] is read, and SystemPath fills text only when the earlier
    // tests let it run.
    if (path.Length() == 0 || path[0] == u'/' || !SystemPath(path.Data(), path.Length(), &text)) return path;
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error || current.empty()) return path;
    const std::string units = text.string();
    const size_t slash = units.rfind('/');
    // The last name is split off so that Resolved does not follow a link there: "a/link.txt" gives
    // the folder "a/" and the name "link.txt".
    std::string name = slash == std::string::npos ? units : units.substr(slash + 1);
    std::string folder = slash == std::string::npos ? std::string() : units.substr(0, slash + 1);
    // "." and ".." name folders and must be resolved with the rest. With the current folder "/w",
    // "a/.." resolves to "/w", gets its '/' and an empty name, and gives "/w/".
    if (name == "." || name == "..") {
        folder = units;
        name.clear();
    }
    std::string absolute = Resolved(current / folder).string();
    // Resolved drops the final separator, so it is put back before the name: "/w/a" becomes
    // "/w/a/link.txt". The root already ends in '/' and must not get a second.
    if (absolute.empty() || absolute.back() != '/') absolute += '/';
    absolute += name;
    zCString out;
    out.AssignUTF8(absolute);
    return out;
}

int32_t CocoaMovePath(const char16_t* source, int32_t sourceCount, const char16_t* target, int32_t targetCount) {
    fs::path from, to;
    if (!SystemPath(source, sourceCount, &from) || !SystemPath(target, targetCount, &to)) return 0;
    // Occupied on both sides: a dangling link can be moved, and one at the target blocks the move.
    if (sourceCount == 0 || targetCount == 0 || !Occupied(from) || Occupied(to)) return 0;
    // No replace: a target that appears meanwhile is left alone.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 1;
    // The file system may not know the no-replace flag (EINVAL) or the kernel may lack the call
    // (ENOSYS). Plain rename then does the work, with the Occupied test above as the guard for the
    // target.
    if (errno == EINVAL || errno == ENOSYS) {
        if (::rename(from.c_str(), to.c_str()) == 0) return 1;
    }
    // errno belongs to whichever rename ran last. Only EXDEV, a target on another file system,
    // leads on to the copy.
    if (errno != EXDEV) return 0;
    // Unlike CocoaCopyPath, a link named as the source is copied as a link, as a rename would have
    // moved it.
    if (CopyTree(from, to)) {
        std::error_code error;
        fs::remove_all(to, error);
        return 0;
    }
    std::error_code error;
    // The source goes only after the whole copy succeeded. If it cannot be removed completely the
    // answer is 0, with the copy left at the target.
    fs::remove_all(from, error);
    return error ? 0 : 1;
}

int32_t CocoaListDirectory(const char16_t* path, int32_t count, char16_t*** names, uint8_t** isFolder,
                           int32_t* outCount) {
    if (!names || !isFolder || !outCount) return 0;
    *names = nullptr;
    *isFolder = nullptr;
    *outCount = 0;
    fs::path folder;
    if (!SystemPath(path, count, &folder) || count == 0) return 0;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return 0;
    std::vector<fs::path> entries;
    // Names are gathered first because the arrays need the final count. An error midway ends the
    // loop, and the call returns 0 with the outputs still zeroed.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path().filename());
    }
    if (error) return 0;
    *outCount = int32_t(entries.size());
    // An empty folder succeeds with both arrays null, so the caller has nothing to delete.
    if (entries.empty()) return 1;
    *isFolder = new (std::nothrow) uint8_t[entries.size()];
    if (!*isFolder) return 0;
    *names = new (std::nothrow) char16_t*[entries.size()];
    // The flag array already exists at this point and stays with the caller, who owns it even
    // after this 0.
    if (!*names) return 0;
    // The folder test follows links, so a link to a folder is flagged 1; an entry that cannot be
    // looked at is flagged 0.
    for (size_t i = 0; i < entries.size(); ++i) {
        (*names)[i] = NewUnits(TextOf(entries[i].string()));
        (*isFolder)[i] = fs::is_directory(folder / entries[i], error) ? 1 : 0;
    }
    return 1;
}

// ---- path text ----

namespace zPathText {

void ToSlashes(zCString& path) {
    // One unit replaces one unit, so the length stays the same: "Disk:dir\file" becomes
    // "Disk/dir/file".
    path.ReplaceChar(u'\\', u'/');
    path.ReplaceChar(u':', u'/');
}

zCString LastComponent(const zCString& path) {
    int32_t end = path.Length();
    if (end == 0) return zCString(u"");
    while (end > 1 && path[end - 1] == u'/') --end;
    // The loop above stops at one unit, so "/" and "///" both end up here.
    if (end == 1 && path[0] == u'/') return zCString(u"/");
    // For "/a/b/", end has gone from 5 to 4; begin then walks back from 4 to 3, where a '/' stands
    // before it, and Mid(3, 1) gives "b".
    int32_t begin = end;
    while (begin > 0 && path[begin - 1] != u'/') --begin;
    return path.Mid(begin, end - begin);
}

zResult Components(const zCString& path, zCArray<zCString>* list) {
    if (!list) return kBadParameter;
    const int32_t length = path.Length();
    if (length == 0) return kSuccess;
    // no memory: the components are left short, which no path matches
    if (path[0] == u'/') (void)list->Add(zCString(u"/"));
    int32_t i = 0;
    while (i < length) {
        while (i < length && path[i] == u'/') ++i;
        int32_t begin = i;
        while (i < length && path[i] != u'/') ++i;
        // A run of '/' counts as one separator, and the empty stretch after a final '/' adds
        // nothing: "/a//b/" lists "/", "a", "b", "/".
        if (i > begin) (void)list->Add(path.Mid(begin, i - begin));
    }
    // The length test keeps a lone "/", already added at the start, from being listed twice.
    if (length > 1 && path[length - 1] == u'/') (void)list->Add(zCString(u"/"));
    return kSuccess;
}

zCString FirstComponent(const zCString& path) {
    zCArray<zCString> components;
    (void)Components(path, &components);  // only out of memory fails: no first component
    return components.size > 0 ? zCString(components.data[0]) : zCString(u"");
}

zCString MiddleComponents(const zCString& path) {
    zCString middle(path);
    middle.DeleteLeft(FirstComponent(path).Length());
    const int32_t last = LastComponent(path).Length();
    // A lone component is first and last at once: "abc" is empty after the first cut, and since 3
    // exceeds 0 the length kept is 0 instead of -3.
    middle.MidInPlace(0, last > middle.Length() ? 0 : middle.Length() - last);
    return middle;
}

zCString ContainingFolder(const zCString& path) {
    const int32_t last = LastComponent(path).Length();
    if (last > path.Length()) return zCString(u"");
    // Units are counted from the very end, a trailing '/' included: "/a/b/c" gives "/a/b/", while
    // "/a/b/" loses one unit and gives "/a/b".
    return path.Mid(0, path.Length() - last);
}

zCString Extension(const zCString& path) {
    const zCString name = LastComponent(path);
    // Starting two units from the end skips a final '.', and stopping before 0 skips a leading
    // one, so "name." and ".profile" have no extension. The last '.' wins: "a.tar.gz" gives ".gz".
    for (int32_t i = name.Length() - 2; i > 0; --i) {
        if (name[i] == u'/') break;
        if (name[i] == u'.') return name.Mid(i);
    }
    return zCString(u"");
}

zCString NameWithoutExtension(const zCString& path) {
    zCString name = LastComponent(path);
    const int32_t extension = Extension(path).Length();
    // Both lengths come from the same last component: "a.tar.gz" has 8 units and its extension 3,
    // so the first 5, "a.tar", remain.
    name.MidInPlace(0, extension > name.Length() ? 0 : name.Length() - extension);
    return name;
}

}  // namespace zPathText

zCString CocoaLastPathComponent(zCString& path) {
    zPathText::ToSlashes(path);
    return zPathText::LastComponent(path);
}

zResult CocoaPathComponents(zCString& path, zCArray<zCString>* list) {
    zPathText::ToSlashes(path);
    return zPathText::Components(path, list);
}

zCString CocoaFirstPathComponent(zCString& path) {
    zPathText::ToSlashes(path);
    return zPathText::FirstComponent(path);
}

zCString CocoaMiddleComponents(zCString& path) {
    zPathText::ToSlashes(path);
    return zPathText::MiddleComponents(path);
}

zCString CocoaContainingFolder(zCString& path) {
    zPathText::ToSlashes(path);
    return zPathText::ContainingFolder(path);
}

zCString CocoaPathExtension(zCString& path) {
    zPathText::ToSlashes(path);
    return zPathText::Extension(path);
}

zCString CocoaNameWithoutExtension(zCString& path) {
    zPathText::ToSlashes(path);
    return zPathText::NameWithoutExtension(path);
}

zCString CocoaJoinPath(const zCString& base, const zCString& folder, const zCString& name, const zCString& extension) {
    zCString text(base);
    auto endWithSlash = [&text] {
        // An empty text gets a '/' too, so an empty base makes the result start at the root.
        if (text.Length() == 0 || text[text.Length() - 1] != u'/') text.Append(u'/');
    };
    auto appendPart = [&text](const zCString& part) {
        text += (part.Length() > 0 && part[0] == u'/' ? part.Mid(1) : part);
    };
    endWithSlash();
    appendPart(folder);
    // With an empty folder the text still ends in the first '/', and no second one is added: "/a",
    // "", "/b" and "txt" give "/a/b.txt".
    endWithSlash();
    appendPart(name);
    if (extension.Length() == 0) return text;
    // A '.' is added only when neither side of the join has one. Reading the last unit is valid
    // because the text holds at least the '/' added after the base.
    if (extension[0] != u'.' && text[text.Length() - 1] != u'.') text.Append(u'.');
    text += extension;
    return text;
}

// ---- volumes ----

namespace {

// The mount folders of the volumes, in the mount table's order.
std::vector<std::string> MountedVolumes() {
    std::vector<std::string> folders;
    FILE* table = ::setmntent("/proc/self/mounts", "r");
    if (!table) return folders;
    struct mntent entry;
    char buffer[4096];
    // The entry's strings point into buffer, which the next call overwrites, so the folder is
    // copied into a std::string.
    while (::getmntent_r(table, &entry, buffer, sizeof buffer)) {
        const std::string folder = entry.mnt_dir;
        // Kernel file systems such as proc have no source under "/dev/" and drop out. The root is
        // kept whatever its source is called.
        const bool holdsFiles = folder == "/" || std::strncmp(entry.mnt_fsname, "/dev/", 5) == 0;
        if (!holdsFiles) continue;
        bool seen = false;
        // A folder mounted over more than once is listed once, at its first place, so the numbers
        // given out by GetVolumeList have no repeats.
        for (const std::string& known : folders) seen = seen || known == folder;
        if (!seen) folders.push_back(folder);
    }
    ::endmntent(table);
    return folders;
}

}  // namespace

int32_t GetVolumeList(VolumeList& list) {
    if (list.count == 0) return 0;
    // The table is read anew here, so the number of volumes can change between a counting call and
    // the filling call; the loop below is bounded by both the arrays and the table.
    const std::vector<std::string> volumes = MountedVolumes();
    if (list.count < 0) {
        list.count = int32_t(volumes.size());
        return list.count;
    }
    if (!list.names || !list.refNums) return 0;
    for (int32_t i = 0; i < list.count; ++i) {
        // With room for 5 and 2 volumes mounted, this returns 2; entries 2 to 4 and list.count are
        // left untouched.
        if (size_t(i) >= volumes.size()) return i;
        list.names[i] = NewUnits(TextOf(volumes[size_t(i)]));
        list.refNums[i] = int32_t(int16_t(-(i + 1)));
    }
    return list.count;
}
