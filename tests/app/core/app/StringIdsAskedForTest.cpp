// Every text the program asks the string tables for is in every shipped table. The ids
// are read from the source tree as the build compiles it: the code's, and the ones the
// system resource scripts name. A text asked for and never written is found here, not
// by a user reading "%%String Table Error" in a menu or a layer's name.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "tests/support/StreamBytes.h"

namespace stringids {

namespace fs = std::filesystem;

// The program's own texts are 3,000,000,000 + n; a value of that form written in the
// code names a text.
constexpr uint64_t kFirstTextId = 3000000000u;
constexpr uint64_t kTextIdSpan = 1000000u;

struct Asked {
    uint32_t id = 0;
    int32_t field = 0;
    std::string where;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The code's tokens: names, numbers and single marks; comments, quoted texts and
// preprocessor lines are left out, so that a comment naming an id asks for nothing.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    bool lineStart = true;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (lineStart && c == '#') {
            while (i < text.size() && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
        } else if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            lineStart = false;
        } else {
            size_t end = i + 1;
            // A number keeps its digit separators (4'000'000).
            const bool number = std::isdigit(static_cast<unsigned char>(c));
            const auto inWord = [&](size_t at) {
                const auto u = static_cast<unsigned char>(text[at]);
                return std::isalnum(u) || u == '_' ||
                       (number && u == '\'' && at + 1 < text.size() &&
                        std::isxdigit(static_cast<unsigned char>(text[at + 1])));
            };
            if (number || std::isalpha(static_cast<unsigned char>(c)) || c == '_')
                while (end < text.size() && inWord(end)) ++end;
            tokens.push_back(text.substr(i, end - i));
            i = end;
            lineStart = false;
        }
    }
    return tokens;
}

std::optional<uint64_t> Number(std::string_view token) {
    if (token.empty() || !std::isdigit(static_cast<unsigned char>(token[0]))) return std::nullopt;
    size_t end = token.size();
    while (end > 0 && (token[end - 1] == 'u' || token[end - 1] == 'U' || token[end - 1] == 'l' || token[end - 1] == 'L'))
        --end;
    const bool hex = token.size() > 2 && (token[1] == 'x' || token[1] == 'X');
    const size_t start = hex ? 2 : 0;
    if (end <= start || (!hex && end - start > 1 && token[0] == '0')) return std::nullopt;  // octal: no id
    uint64_t value = 0;
    int digits = 0;
    for (size_t i = start; i < end; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (c == '\'') continue;
        const int digit = std::isdigit(c) ? c - '0' : hex && std::isxdigit(c) ? std::tolower(c) - 'a' + 10 : -1;
        if (digit < 0 || ++digits > (hex ? 16 : 19)) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    }
    return value;
}

bool IsName(std::string_view token) {
    return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_');
}

bool Holds(std::string_view name, const char* word) { return name.find(word) != std::string_view::npos; }

struct Source {
    std::string file;
    std::string text;
    std::vector<std::string_view> tokens;  // into text
};

std::vector<Source> CodeSources() {
    std::vector<Source> sources;
    for (const char* folder : {"app", "framework"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(ZORVIK_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            sources.push_back({fs::relative(entry.path(), ZORVIK_SOURCE_DIR).string(), ReadAll(entry.path()), {}});
        }
    }
    // Once the texts no longer move.
    for (Source& source : sources) source.tokens = Tokens(source.text);
    return sources;
}

// What the code asks for, and by which form, so that a scan that stops seeing one form
// is noticed.
struct CodeIds {
    std::vector<Asked> asked;
    int32_t writtenOut = 0;  // 3000000168u, 0xB2D05EA8
    int32_t named = 0;       // kAppFolderNameStringId = 0xB2D05E01
    int32_t offsets = 0;     // UpdateTextId(37), kTextBase + kDownloadTextSaveFailed
};

// The ids of the code:
// - every value of the text form written out;
// - every constant named a string id (k...StringId), whatever its value;
// - every offset from the text base through a text helper: a constant holding the base,
//   or a function adding its argument to it, whose name says it makes texts (a menu
//   item's id, Item(n) of the menu commands, is a command; the menu resources below give
//   its text). An offset that is a constant (an enumerator, a constexpr) is resolved;
//   a variable one cannot be; but an enumeration one of whose values is an offset is
//   one of texts, and every value of it counts (the update dialog picks its message
//   into a variable first). A range the code walks is left out.
CodeIds ScanCode(const std::vector<Source>& sources) {
    std::map<std::string_view, std::set<uint64_t>> constants;
    // The enumerations' values, and the enumeration each name belongs to.
    std::vector<std::vector<uint64_t>> enumerations;
    std::map<std::string_view, size_t> enumerationOf;
    for (const Source& source : sources) {
        const auto& t = source.tokens;
        size_t enumerationEnd = 0;
        for (size_t i = 0; i + 3 < t.size(); ++i) {
            if (t[i] == "enum" && i >= enumerationEnd) {
                size_t open = i + 1;
                while (open < t.size() && t[open] != "{" && t[open] != ";") ++open;
                if (open < t.size() && t[open] == "{") {
                    enumerationEnd = open;
                    while (enumerationEnd < t.size() && t[enumerationEnd] != "}") ++enumerationEnd;
                    enumerations.emplace_back();
                }
            }
            const std::optional<uint64_t> value = Number(t[i + 2]);
            if (!IsName(t[i]) || t[i + 1] != "=" || !value || (t[i + 3] != ";" && t[i + 3] != "," && t[i + 3] != "}"))
                continue;
            constants[t[i]].insert(*value);
            if (i < enumerationEnd) {
                enumerations.back().push_back(*value);
                enumerationOf[t[i]] = enumerations.size() - 1;
            }
        }
    }
    const auto valueOf = [&](std::string_view token) -> std::optional<uint64_t> {
        if (const std::optional<uint64_t> number = Number(token)) return number;
        const auto found = constants.find(token);
        if (found == constants.end() || found->second.size() != 1) return std::nullopt;
        return *found->second.begin();
    };
    std::set<std::string_view> bases;
    for (const auto& [name, values] : constants)
        if (Holds(name, "Text") && values.size() == 1 && *values.begin() == kFirstTextId) bases.insert(name);
    const auto isBase = [&](std::string_view token) {
        if (IsName(token)) return bases.count(token) > 0;
        const std::optional<uint64_t> value = Number(token);
        return value && *value == kFirstTextId;
    };
    // Text helpers: NAME(uint32_t p ...) { ... base + p ... }.
    std::set<std::string_view> helpers;
    for (const Source& source : sources) {
        const auto& t = source.tokens;
        for (size_t i = 0; i + 4 < t.size(); ++i) {
            if (!IsName(t[i]) || !Holds(t[i], "Text") || t[i + 1] != "(" || t[i + 2] != "uint32_t") continue;
            const std::string_view parameter = t[i + 3];
            size_t j = i + 4;
            for (int depth = 1; j < t.size() && depth > 0; ++j) depth += t[j] == "(" ? 1 : t[j] == ")" ? -1 : 0;
            while (j < t.size() && (t[j] == "const" || t[j] == "noexcept")) ++j;
            if (j >= t.size() || t[j] != "{") continue;
            for (size_t k = j + 1, depth = 1; k + 2 < t.size() && depth > 0; ++k) {
                depth += t[k] == "{" ? 1 : t[k] == "}" ? -1 : 0;
                if (isBase(t[k]) && t[k + 1] == "+" && t[k + 2] == parameter) helpers.insert(t[i]);
            }
        }
    }

    CodeIds ids;
    std::map<size_t, std::string> textEnumerations;  // and a file that uses it
    const auto ask = [&](uint64_t id, const std::string& file, int32_t* form) {
        ids.asked.push_back({static_cast<uint32_t>(id), 0, file});
        ++*form;
    };
    for (const Source& source : sources) {
        const auto& t = source.tokens;
        for (size_t i = 0; i < t.size(); ++i) {
            const std::optional<uint64_t> number = Number(t[i]);
            if (number && *number > kFirstTextId && *number < kFirstTextId + kTextIdSpan) ask(*number, source.file, &ids.writtenOut);
            if (i + 2 >= t.size()) continue;
            if (IsName(t[i]) && t[i].size() > 9 && t[i].compare(t[i].size() - 8, 8, "StringId") == 0 && t[i][0] == 'k' &&
                t[i + 1] == "=") {
                if (const std::optional<uint64_t> value = Number(t[i + 2])) ask(*value, source.file, &ids.named);
            }
            std::optional<uint64_t> offset;
            if (isBase(t[i]) && t[i + 1] == "+") offset = valueOf(t[i + 2]);
            if (helpers.count(t[i]) && t[i + 1] == "(" && i + 3 < t.size() && (t[i + 3] == ")" || t[i + 3] == ","))
                offset = valueOf(t[i + 2]);
            if (offset && *offset > 0 && *offset < kTextIdSpan) {
                ask(kFirstTextId + *offset, source.file, &ids.offsets);
                const auto family = enumerationOf.find(t[i + 2]);
                if (family != enumerationOf.end()) textEnumerations[family->second] = source.file;
            }
        }
    }
    for (const auto& [enumeration, file] : textEnumerations)
        for (uint64_t offset : enumerations[enumeration])
            if (offset > 0 && offset < kTextIdSpan) ask(kFirstTextId + offset, file, &ids.offsets);
    return ids;
}

// The texts the system resource scripts name: the entries of text lists (menus, choices)
// and the text widgets' strings, each a string id and a field.
std::vector<Asked> ScanResources() {
    const std::regex named(R"(^\s*(entry|tex\+)\s+(0x[0-9A-Fa-f]+|\d+)\s+(\d+)\s*$)");
    std::vector<Asked> asked;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(fs::path(ZORVIK_SOURCE_DIR) / "resources" / "system")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".zrs") continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, named)) continue;
            asked.push_back({static_cast<uint32_t>(std::stoul(m[2].str(), nullptr, 0)), std::stoi(m[3].str()),
                             fs::relative(entry.path(), ZORVIK_SOURCE_DIR).string() + ":" + std::to_string(number)});
        }
    }
    return asked;
}

bool Load(const char* name, zCStringTable& table) {
    zCFile file;
    const std::string path = std::string(ZORVIK_RESOURCES_DIR) + "/" + name;
    return file.Open(TextPath(path.c_str()), zCFile::kReadOnly) == kSuccess && table.LoadFromStream(&file) == kSuccess;
}

void ExpectInEveryTable(const std::vector<Asked>& asked) {
    for (const char* name : {"system.zsf", "system_FR.zsf", "system_DE.zsf"}) {
        zCStringTable table;
        ASSERT_TRUE(Load(name, table)) << name;
        std::set<std::pair<uint32_t, int32_t>> told;
        for (const Asked& one : asked) {
            if (!told.insert({one.id, one.field}).second) continue;
            const bool present =
                table.IndexOfId(one.id) >= 0 && table.GetStringField(one.id, one.field).ToUTF8().rfind("%%", 0) != 0;
            char id[16];
            std::snprintf(id, sizeof id, "0x%08X", one.id);
            EXPECT_TRUE(present) << name << " has no text " << id << " (" << one.id << ") field " << one.field
                                 << ", asked for in " << one.where;
        }
    }
}

TEST(StringIdsAskedFor, EveryIdTheCodeAsksForIsInEveryTable) {
    const CodeIds ids = ScanCode(CodeSources());
    EXPECT_GT(ids.writtenOut, 0) << "no sources under " << ZORVIK_SOURCE_DIR;
    EXPECT_GT(ids.named, 0);
    EXPECT_GT(ids.offsets, 0);
    ExpectInEveryTable(ids.asked);
}

TEST(StringIdsAskedFor, EveryTextTheSystemResourcesNameIsInEveryTable) {
    const std::vector<Asked> asked = ScanResources();
    EXPECT_FALSE(asked.empty()) << "no resource scripts under " << ZORVIK_SOURCE_DIR;
    ExpectInEveryTable(asked);
}

}  // namespace stringids
