/*
 * Turns script text into lines that are ready to run, and runs them without a shell.
 * ParseUpdateScript cuts the text, and MakeLine takes each cut through ScanLine, TrimLine and
 * SplitArguments. Path values travel as pieces of their own, so the later steps can tell them from
 * server text and split only the latter at blanks. RunUpdateScriptLines then acts on each line's
 * kind: it waits for programs, hands paths to the launcher and passes over empty and refused
 * lines.
 */
#include "app/update/UpdateScript.h"

#include <sys/stat.h>

#include <string_view>

#include "framework/host/launch.h"
#include "framework/host/process.h"

namespace {

constexpr std::u16string_view kNewline = u"@@newline";
constexpr std::u16string_view kMarker = u"@@osexecute";
constexpr std::u16string_view kQuote = u"@@quote";

// One part of a line: server text (as bytes), a double quote, or a path's value.
struct ScriptPiece {
    // A quote piece has no bytes; its kind says it all. Inside this struct kQuote is the
    // enumerator, while outside it the bare name means the placeholder text, so the qualified name
    // is needed there.
    enum Kind { kText, kQuote, kValue } kind;
    std::string bytes;
};

// The marker flag holds wherever in the line the marker stood. The control flag comes from server
// text only, not from the path values.
struct ScannedLine {
    std::vector<ScriptPiece> pieces;
    bool marker = false;
    bool control = false;
};

bool IsWordAt(const zCString& text, int32_t at, int32_t end, std::u16string_view word) {
    // Checked first so that the loop stays inside the range; a word that runs past the line's end
    // does not match.
    if (end - at < int32_t(word.size())) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (text[at + int32_t(i)] != word[i]) return false;
    }
    return true;
}

// A unit of server text as bytes: itself up to 0xFF, else its UTF-8 (with the low half
// of a surrogate pair).
void AppendServerUnit(std::string& bytes, const zCString& text, int32_t& at, int32_t end) {
    const char16_t unit = text[at];
    if (unit <= 0xFF) {
        // Unit 0xE9 becomes the single byte E9, not its two-byte UTF-8. UTF-8 that arrived one
        // byte per unit is thus put back together unchanged.
        bytes += char(unit);
        return;
    }
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && at + 1 < end && text[at + 1] >= 0xDC00 &&
                      text[at + 1] <= 0xDFFF;
    bytes += text.Mid(at, pair ? 2 : 1).ToUTF8();
    // Steps over the low surrogate only; the caller's loop makes the step for the first unit.
    if (pair) ++at;
}

void AddText(ScannedLine& line, const zCString& text, int32_t& at, int32_t end) {
    // Neighbouring units share one text piece. The marker adds no piece, so text before and after
    // it joins up: "a@@osexecuteb" gives "ab".
    if (line.pieces.empty() || line.pieces.back().kind != ScriptPiece::kText) {
        line.pieces.push_back({ScriptPiece::kText, std::string()});
    }
    AppendServerUnit(line.pieces.back().bytes, text, at, end);
}

// The units [begin, end) of the script as pieces, the marker taken out wherever it is.
ScannedLine ScanLine(const zCString& script, int32_t begin, int32_t end, const UpdateScriptPaths& paths) {
    // In the order the placeholders are replaced.
    const struct {
        std::u16string_view name;
        const std::string* value;
    } placeholders[] = {
        {u"@@filename", &paths.fileName},     {u"@@workingdir", &paths.workingDir},
        {u"@@supportdir", &paths.supportDir}, {u"@@downloaddir", &paths.downloadDir},
        {u"@@downloadpath", &paths.downloadPath},
    };
    ScannedLine line;
    for (int32_t at = begin; at < end; ++at) {
        const char16_t unit = script[at];
        if (unit == u'@') {
            bool matched = false;
            for (const auto& placeholder : placeholders) {
                if (!IsWordAt(script, at, end, placeholder.name)) continue;
                // The value goes in whole and the scan carries on in the script, so a
                // placeholder's name or a quote inside a path is not interpreted.
                line.pieces.push_back({ScriptPiece::kValue, *placeholder.value});
                // One less than the word, as the loop adds the last step: "@@filename" has 10
                // units, so 9 are added here.
                at += int32_t(placeholder.name.size()) - 1;
                matched = true;
                break;
            }
            if (matched) continue;
            if (IsWordAt(script, at, end, kQuote)) {
                line.pieces.push_back({ScriptPiece::kQuote, std::string()});
                at += int32_t(kQuote.size()) - 1;
                continue;
            }
            if (IsWordAt(script, at, end, kMarker)) {
                line.marker = true;
                at += int32_t(kMarker.size()) - 1;
                continue;
            }
        }
        if (unit == u'"') {
            line.pieces.push_back({ScriptPiece::kQuote, std::string()});
            continue;
        }
        // The unit is still added as text; MakeLine refuses the whole line afterwards. A line feed
        // counts as a control character, not as a line break.
        if ((unit < 0x20 && unit != u'\t') || unit == 0x7F) line.control = true;
        AddText(line, script, at, end);
    }
    return line;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Drops the blanks of the server's text at both ends of the line; a path's own blanks
// stay.
void TrimLine(std::vector<ScriptPiece>& pieces) {
    // A text piece made only of blanks is removed and the next one examined; a quote or a path
    // value ends the trimming. "@@osexecute @@downloaddir" is left with just the path.
    while (!pieces.empty() && pieces.front().kind == ScriptPiece::kText) {
        std::string& bytes = pieces.front().bytes;
        size_t first = 0;
        while (first < bytes.size() && IsBlank(bytes[first])) ++first;
        bytes.erase(0, first);
        if (!bytes.empty()) break;
        pieces.erase(pieces.begin());
    }
    while (!pieces.empty() && pieces.back().kind == ScriptPiece::kText) {
        std::string& bytes = pieces.back().bytes;
        while (!bytes.empty() && IsBlank(bytes.back())) bytes.pop_back();
        if (!bytes.empty()) break;
        pieces.pop_back();
    }
}

size_t LineBytes(const std::vector<ScriptPiece>& pieces) {
    size_t count = 0;
    // A quote piece holds no bytes but stood for one character, so it counts as 1.
    for (const ScriptPiece& piece : pieces) count += piece.kind == ScriptPiece::kQuote ? 1 : piece.bytes.size();
    return count;
}

// The arguments of a command line; false for an unmatched quote.
bool SplitArguments(const std::vector<ScriptPiece>& pieces, std::vector<std::string>& arguments) {
    std::string current;
    bool started = false;
    bool quoted = false;
    for (const ScriptPiece& piece : pieces) {
        switch (piece.kind) {
            case ScriptPiece::kQuote:
                quoted = !quoted;
                // Set even though no byte is added, so that a bare pair of quotes yields an empty
                // argument instead of vanishing.
                started = true;
                break;
            case ScriptPiece::kValue:
                // Added without looking at its blanks, so a path such as "/a b" stays in one
                // argument even outside quotes.
                current += piece.bytes;
                started = true;
                break;
            case ScriptPiece::kText:
                for (const char c : piece.bytes) {
                    if (!quoted && IsBlank(c)) {
                        // Only a begun argument is stored, so a run of several blanks does not
                        // produce empty ones.
                        if (started) arguments.push_back(current);
                        current.clear();
                        started = false;
                        continue;
                    }
                    current += c;
                    started = true;
                }
                break;
        }
    }
    if (quoted) return false;
    if (started) arguments.push_back(current);
    return true;
}

UpdateScriptLine MakeLine(const zCString& script, int32_t begin, int32_t end, const UpdateScriptPaths& paths) {
    ScannedLine scanned = ScanLine(script, begin, end, paths);
    TrimLine(scanned.pieces);
    UpdateScriptLine line;
    // Measured after trimming, so outer blanks do not count towards the limit, and with the path
    // values in place.
    if (scanned.control || LineBytes(scanned.pieces) > kUpdateScriptLineMaxBytes) {
        line.kind = UpdateScriptLine::kRefused;
        return line;
    }
    // The kind is still kNothing here. A marker with nothing beside it ends here too, as there is
    // no path to open.
    if (scanned.pieces.empty()) return line;
    if (scanned.marker) {
        // The rest of the line is the path, quotes and all.
        std::string path;
        // Quotes are put back as characters because they do not group here. A path written inside
        // quotes therefore begins with a quote, not '/', and OpenScriptPath opens nothing.
        for (const ScriptPiece& piece : scanned.pieces) path += piece.kind == ScriptPiece::kQuote ? "\"" : piece.bytes;
        line.kind = UpdateScriptLine::kOpen;
        line.arguments.push_back(path);
        return line;
    }
    if (!SplitArguments(scanned.pieces, line.arguments)) {
        line.arguments.clear();
        line.kind = UpdateScriptLine::kRefused;
        return line;
    }
    line.kind = line.arguments.empty() ? UpdateScriptLine::kNothing : UpdateScriptLine::kRun;
    return line;
}

// Opens an absolute path that names something; anything else opens nothing.
void OpenScriptPath(const std::string& path) {
    struct stat info {};
    // A NUL is refused because stat would stop at it and check a shorter path than the one handed
    // on.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
        return;
    }
    (void)host::GetLauncher().Open(path);
}

}  // namespace

std::vector<UpdateScriptLine> ParseUpdateScript(const zCString& script, const UpdateScriptPaths& paths) {
    std::vector<UpdateScriptLine> lines;
    const int32_t length = script.Length();
    int32_t begin = 0;
    for (int32_t at = 0; at < length; ++at) {
        int32_t cut = 0;
        if (script[at] == u'\r') {
            cut = 1;
        } else if (script[at] == u'@' && IsWordAt(script, at, length, kNewline)) {
            cut = int32_t(kNewline.size());
        } else {
            continue;
        }
        // The line ends before the break. In "a@@newlineb" the break is found at 1 with a cut of
        // 9, so the line is [0, 1), the index moves to 9 and the next line begins at 10.
        lines.push_back(MakeLine(script, begin, at, paths));
        at += cut - 1;
        begin = at + 1;
    }
    // The last line has no break behind it. Empty script text therefore gives one kNothing line,
    // and so does the end of a script that closes with a break.
    lines.push_back(MakeLine(script, begin, length, paths));
    return lines;
}

bool RunUpdateScriptLines(const std::vector<UpdateScriptLine>& lines, uint64_t deadlineMs) {
    for (const UpdateScriptLine& line : lines) {
        if (line.kind == UpdateScriptLine::kOpen) {
            // front() is valid because MakeLine gives a kOpen line exactly one argument; lines
            // built elsewhere must do the same.
            OpenScriptPath(line.arguments.front());
        } else if (line.kind == UpdateScriptLine::kRun) {
            // Each program gets the full deadlineMs, so it is no budget for the script as a whole.
            // Outcomes other than the deadline kill are ignored and the next line runs.
            const host::ProcessOutcome outcome = host::GetProcessRunner().Run(line.arguments, deadlineMs);
            if (outcome.kind == host::ProcessOutcome::kKilledAtDeadline) return false;
        }
    }
    return true;
}
