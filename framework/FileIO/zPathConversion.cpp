#include "framework/FileIO/zPathConversion.h"

#include <filesystem>
#include <system_error>

#include "framework/FileIO/zCocoaFileIO.h"

namespace fs = std::filesystem;

namespace {

bool HoldsNul(const zCString& text) {
    for (int32_t i = 0; i < text.Length(); ++i) {
        if (text[i] == 0) return true;
    }
    return false;
}

bool HoldsParentStep(const zCString& text) {
    const int32_t n = text.Length();
    // Both sides of the two dots must be a '/' or an end of the text: "a/../b" matches at i = 2,
    // while "..a" and "a..b" do not.
    for (int32_t i = 0; i + 1 < n; ++i) {
        const bool starts = i == 0 || text[i - 1] == u'/';
        const bool ends = i + 2 == n || text[i + 2] == u'/';
        if (starts && ends && text[i] == u'.' && text[i + 1] == u'.') return true;
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The canonical absolute form, or empty on failure.
std::string Canonical(const zCString& text) {
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(text.ToUTF8()), error);
    if (error) return {};
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) return {};
    return canonical.string();
}

}  // namespace

int32_t PathToFSRef(const zCString& path, zFSRef* out, bool osText) {
    if (!out) return 1;
    out->path.clear();
    zCString text(path);
    if (!osText) {
        // only out of memory fails: the text is then left short
        if (text.Length() == 0 || text[0] != u'/') (void)text.InsertChar(u'/', 0);
        zPathText::ToSlashes(text);
    }
    if (text.Length() == 0 || HoldsNul(text)) return 1;
    if (!CocoaPathExists(text.Data(), text.Length())) return 1;
    out->path = text.ToUTF8();
    return 0;
}

zResult URLToPath(const zURLText& url, zCString& out) {
    const std::string& text = url.text;
    std::string rest;
    if (text.rfind("file://", 0) != 0) return kBadParameter;
    rest = text.substr(7);
    // The match covers ten characters but only nine are cut, so the path keeps its leading '/'.
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return kBadParameter;
    std::string decoded;
    decoded.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            decoded += rest[i];
            continue;
        }
        if (i + 2 >= rest.size()) return kBadParameter;
        int high = HexDigit(rest[i + 1]);
        int low = HexDigit(rest[i + 2]);
        if (high < 0 || low < 0) return kBadParameter;
        // For "%20" the digits 2 and 0 give 2 * 16 + 0 = 32, a blank.
        char byte = char(high * 16 + low);
        if (byte == 0) return kBadParameter;
        decoded += byte;
        i += 2;
    }
    zCString path(u"");
    path.AssignUTF8(decoded);
    return out.Assign(path);
}

bool IsPathInsideFolder(const zCString& path, const zCString& folder) {
    if (path.Length() == 0 || folder.Length() == 0) return false;
    // This must look at the raw text, since canonical forms no longer show a ".." that was
    // resolved.
    if (HoldsNul(path) || HoldsNul(folder) || HoldsParentStep(path) || HoldsParentStep(folder)) return false;
    const std::string inner = Canonical(path);
    std::string outer = Canonical(folder);
    if (inner.empty() || outer.empty()) return false;
    // The closing slash keeps "/a/bc" from counting as inside "/a/b", and the strict size test
    // below excludes the folder itself.
    if (outer.back() != '/') outer += '/';
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0;
}
