// zsfc -o <output.zsf> <table.zss>
// zsfc -o <output.zsf> --version <version text> --application <name>
// Packs a string-table source into a string-table file, or writes the version table.
// Nothing is written when the source has an error; every error is printed as
// <source>:<line>: <problem>.
//
// The source is UTF-8, one entry a line: the id (decimal or 0x hexadecimal), an
// optional key (a bare word), and the text in double quotes with its '|'-separated
// fields. Escapes: \" \\ \t and \uXXXX (one UTF-16 unit). '#' starts a comment outside
// quotes; blank lines are skipped.
//
// The file is the records in source order, all little-endian:
//   u32 id, u32 0, the key as UTF-16 units then LF CR, the text the same way.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zrf/ZrfText.h"

namespace {

struct Entry {
    uint32_t id = 0;
    std::u16string key;
    std::u16string text;
};

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses one line into the entry; "" on success, else the problem. `blank` set for a
// line with nothing on it.
std::string ParseLine(const std::string& line, Entry& entry, bool& blank) {
    size_t i = 0;
    const auto skipSpace = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    };
    const auto word = [&] {
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"' && line[i] != '#') ++i;
        return line.substr(start, i - start);
    };
    skipSpace();
    blank = i == line.size() || line[i] == '#';
    if (blank) return "";
    const std::optional<uint32_t> id = zrf::ParseInteger(word());
    if (!id) return "the id is no number";
    entry.id = *id;
    skipSpace();
    if (i < line.size() && line[i] != '"') {
        if (!zrf::Utf8ToUnits(word(), &entry.key)) return "the key is no UTF-8";
        skipSpace();
    }
    if (i == line.size() || line[i] != '"') return "the text in double quotes is missing";
    ++i;
    bool closed = false;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            ++i;
            closed = true;
            break;
        }
        if (c == '\\') {
            if (i + 1 >= line.size()) return "an escape at the end of the line";
            const char e = line[i + 1];
            if (e == '"' || e == '\\') {
                entry.text.push_back(static_cast<char16_t>(e));
                i += 2;
            } else if (e == 't') {
                entry.text.push_back(u'\t');
                i += 2;
            } else if (e == 'u') {
                if (i + 6 > line.size()) return "a short \\u escape";
                uint32_t unit = 0;
                for (size_t k = i + 2; k < i + 6; ++k) {
                    const int h = Hex(line[k]);
                    if (h < 0) return "a malformed \\u escape";
                    unit = unit * 16 + static_cast<uint32_t>(h);
                }
                entry.text.push_back(static_cast<char16_t>(unit));
                i += 6;
            } else {
                return "an unknown escape";
            }
            continue;
        }
        // A run of plain characters up to the next quote or escape.
        size_t end = i;
        while (end < line.size() && line[end] != '"' && line[end] != '\\') ++end;
        std::u16string run;
        if (!zrf::Utf8ToUnits(line.substr(i, end - i), &run)) return "the text is no UTF-8";
        entry.text += run;
        i = end;
    }
    if (!closed) return "the text has no closing quote";
    skipSpace();
    if (i < line.size() && line[i] != '#') return "something after the text";
    for (char16_t u : entry.text)
        if (u == 0 || u == u'\n' || u == u'\r') return "the text holds a line end or a zero unit";
    for (char16_t u : entry.key)
        if (u == 0 || u == u'\n' || u == u'\r') return "the key holds a line end or a zero unit";
    return "";
}

void PutU32(std::string& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

void PutLine(std::string& out, const std::u16string& units) {
    std::u16string line = units;
    line.push_back(u'\n');
    line.push_back(u'\r');
    for (char16_t u : line) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
}

std::string Pack(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries) {
        PutU32(out, e.id);
        PutU32(out, 0);
        PutLine(out, e.key);
        PutLine(out, e.text);
    }
    return out;
}

std::u16string Widen(const std::string& text) {
    std::u16string out;
    return zrf::Utf8ToUnits(text, &out) ? out : std::u16string();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The ids of the version table's texts.
constexpr uint32_t kBuildStringId = 0xB2D06000;
constexpr uint32_t kVersionId = 0xB2D06001;
constexpr uint32_t kApplicationId = 0xB2D06002;

}  // namespace

int main(int argc, char** argv) {
    std::string output, source, version, application;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--version" && i + 1 < argc) {
            version = argv[++i];
        } else if (arg == "--application" && i + 1 < argc) {
            application = argv[++i];
        } else if (source.empty() && arg.rfind('-', 0) != 0) {
            source = arg;
        } else {
            output.clear();
            break;
        }
    }
    const bool versionTable = !version.empty() && !application.empty() && source.empty();
    if (output.empty() || (!versionTable && source.empty())) {
        std::fprintf(stderr,
                     "usage: zsfc -o <output.zsf> <table.zss>\n"
                     "       zsfc -o <output.zsf> --version <version> --application <name>\n");
        return 2;
    }
    std::vector<Entry> entries;
    if (versionTable) {
        // The build string "FULL|<version>", the version alone and the application name.
        entries.push_back({kBuildStringId, u"PGX_InternalBuildString", u"FULL|" + Widen(version)});
        entries.push_back({kVersionId, u"KV2_Version", Widen(version)});
        entries.push_back({kApplicationId, u"PGX_Application", Widen(application)});
    } else {
        std::ifstream in(source, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot be read\n", source.c_str());
            return 1;
        }
        std::set<uint32_t> seen;
        std::string line;
        int number = 0;
        int errors = 0;
        while (std::getline(in, line)) {
            ++number;
            Entry entry;
            bool blank = false;
            std::string problem = ParseLine(line, entry, blank);
            if (problem.empty() && !blank && !seen.insert(entry.id).second) problem = "the id is used twice";
            if (!problem.empty()) {
                std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), number, problem.c_str());
                ++errors;
                continue;
            }
            if (!blank) entries.push_back(std::move(entry));
        }
        if (errors) return 1;
    }
    if (!WriteFile(output, Pack(entries))) {
        std::fprintf(stderr, "%s: cannot be written\n", output.c_str());
        return 1;
    }
    return 0;
}
