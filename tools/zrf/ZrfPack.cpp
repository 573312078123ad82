/*
 * Turns the text of a resource script into the bytes of a resource file, or into a list of errors
 * with script name and line number. Lines are read in order: includes and constants are handled
 * first, then each line goes to the handler for its place, outside a record, in a widget record or
 * in another record. What the open record's lines give is gathered in shared fields and becomes a
 * finished body at its end line. Names are resolved only after the last line, so a record may
 * refer to one written further down. Bytes are produced only when no step has reported an error.
 */
#include "tools/zrf/ZrfPack.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "tools/zrf/ZrfRecordForms.h"
#include "tools/zrf/ZrfTables.h"
#include "tools/zrf/ZrfText.h"

namespace zrf {

namespace {

// Lowest byte first, whatever the host's byte order: 0x11223344 goes out as 44 33 22 11.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

// Two bytes a unit, low byte first, with no length or terminator. Callers add the line end or zero
// that closes the text.
void PutUnits(std::vector<uint8_t>& out, const std::u16string& units) {
    for (char16_t unit : units) {
        out.push_back(uint8_t(unit));
        out.push_back(uint8_t(unit >> 8));
    }
}

// The bit pattern is copied with memcpy, so the float is stored exactly and takes the same byte
// order as an integer.
void PutFloat(std::vector<uint8_t>& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

// Spaces are dropped before the digits are paired, so "89 50" and "8 950" give the same two bytes.
// An empty text succeeds with no bytes. On failure the output may already hold the pairs before
// the bad one, so callers must not use it then.
bool ParseHex(const std::u16string& text, std::vector<uint8_t>* out) {
    std::string digits;
    for (char16_t unit : text)
        if (unit != u' ') digits += char(unit < 128 ? unit : '?');
    if (digits.size() % 2) return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = digits.substr(i, 2);
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        // The number must use up both characters: for "4G" strtoul stops after the 4, and the pair
        // is refused.
        if (end != pair.c_str() + 2) return false;
        out->push_back(uint8_t(value));
    }
    return true;
}

bool IsPng(const std::vector<uint8_t>& bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

// A RIFF file of the WAVE form.
bool IsWav(const std::vector<uint8_t>& bytes) {
    // Bytes 4 to 7 hold the RIFF size and are not compared. The length test comes first because
    // the form name is read at offset 8.
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

// TrueType, OpenType, collections and the web wrappers.
bool IsFont(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 12) return false;
    // Font files store their numbers high byte first, the opposite of PutU32, so the magic is put
    // together by hand. 0x00010000 is the version number that opens a TrueType file.
    const uint32_t magic = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    return magic == 0x00010000 || magic == Tag("OTTO") || magic == Tag("true") || magic == Tag("ttcf") ||
           magic == Tag("wOFF") || magic == Tag("wOF2");
}

// ---- packing ----

struct Reference {
    int line;
    std::u16string name;
    uint32_t tag;  // the record type the name must have; 0: any widget class the factory makes
    // Set for child lines. Only these count as edges in the cycle check and as tree membership in
    // the id check, and their class must be one the factory makes.
    bool child;
};

// While the record is open, body holds only what its lines wrote. Close puts counts or sizes in
// front, and Write adds the tag, size, id and name.
struct Record {
    int line = 0;
    uint32_t tag = 0;
    uint32_t id = 0;
    std::u16string name;
    std::vector<uint8_t> body;
    std::vector<Reference> references;
    // The script the record is written in.
    std::string file;
};

// A widget record's chunks before they are framed: hierarchy entries are gathered
// under their 'hier' chunk.
struct PendingChunk {
    // Starts with the chunk's tag. A hierarchy chunk holds nothing more here, because its child
    // count is known only when the record closes.
    std::vector<uint8_t> bytes;
    bool hierarchy = false;
    std::vector<std::pair<std::u16string, uint32_t>> entries;
};

// One object packs one script: errors, constants and records pile up in its fields and are not
// reset, so Run is meant to be called once.
class Packer {
public:
    Packer(const std::string& scriptName, const std::vector<std::string>& folders)
        : scriptName_(scriptName), folders_(folders) {}

    PackOutput Run(const std::string& script) {
        // The order matters: Check needs the full list of records, and Write needs the outcome of
        // Check. Check also runs after syntax errors, so that one run reports as much as it can.
        RunScript(script, scriptName_, 0);
        // A record that is still open was never moved to records_, so it would be missing from the
        // output without this error.
        if (open_) ErrorIn(open_->file, open_->line, "record without end");
        Check();
        PackOutput output;
        output.errors = errors_;
        // The constants are handed out even when packing failed, sorted by name because they come
        // from a map.
        for (const auto& [name, value] : constants_) output.constants.emplace_back(name, value);
        if (errors_.empty()) output.bytes = Write();
        return output;
    }

private:
    // Included scripts nest at most this deep (a script that includes itself would not
    // end).
    static constexpr int kIncludeDepth = 16;

    // The lines of one script; its name says where its errors are and where the files
    // it includes are found.
    void RunScript(const std::string& script, const std::string& name, int depth) {
        // fileName_ names the script being read, for errors and for include paths. It is put back
        // at the end so that the including script's later lines are reported under their own name.
        const std::string outer = fileName_;
        fileName_ = name;
        std::istringstream in(script);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            std::vector<Token> tokens;
            if (auto problem = Tokenize(text, &tokens)) {
                Error(number, *problem);
                // A line that cannot be split is reported and skipped, and reading goes on, so
                // later errors still show up.
                continue;
            }
            if (tokens.empty()) continue;
            // Includes and constants count only between records. Inside a record these words go on
            // to the record's own handler like any other line.
            if (!open_ && IsWord(tokens[0], "include")) {
                Include(number, tokens, depth);
                continue;
            }
            // Handled before Substitute, so DefineConstant sees a $ word as it was written and can
            // refuse it.
            if (!open_ && IsWord(tokens[0], "const")) {
                DefineConstant(number, tokens);
                continue;
            }
            if (!Substitute(number, &tokens)) continue;
            Line(number, tokens);
        }
        fileName_ = outer;
    }

    // include "<path>": the script's lines go in at this place; the path is relative to
    // the including script's folder.
    void Include(int line, const std::vector<Token>& tokens, int depth) {
        if (tokens.size() != 2 || !tokens[1].quoted) return Error(line, "expected: include \"<script path>\"");
        // The main script runs at depth 0, so the deepest script that still runs is at depth 16,
        // and an include found there is refused.
        if (depth >= kIncludeDepth) return Error(line, "includes nest too deep (does a script include itself?)");
        std::string path = UnitsToUtf8(tokens[1].units);
        const size_t slash = fileName_.rfind('/');
        // From "ui/main.txt", the path "parts/a.txt" becomes "ui/parts/a.txt". A path starting
        // with '/' stays as it is, and so does one included from a script whose name has no
        // folder.
        if (path.rfind('/', 0) != 0 && slash != std::string::npos) path = fileName_.substr(0, slash + 1) + path;
        std::ifstream in(path, std::ios::binary);
        if (!in) return Error(line, "cannot read " + path);
        std::stringstream text;
        text << in.rdbuf();
        RunScript(text.str(), path, depth + 1);
    }

    // const <name> <value>: a later $<name> stands for the value (one token, a number
    // or a quoted text). A name is given once.
    void DefineConstant(int line, const std::vector<Token>& tokens) {
        if (tokens.size() != 3 || tokens[1].quoted || !IsConstantName(tokens[1].word))
            return Error(line, "expected: const <name> <value>, the name of letters, digits, '_' and '.'");
        // Substitute replaces a word once and does not look at the result again, so a constant
        // that held another $ word would reach the record handlers unreplaced. A quoted text may
        // start with '$', since quoted tokens are not substituted.
        if (!tokens[2].quoted && tokens[2].word.rfind('$', 0) == 0)
            return Error(line, "a constant's value is a number or a text, not another constant");
        // emplace leaves an existing entry alone, so the first value stays in force after the
        // error.
        if (!constants_.emplace(tokens[1].word, tokens[2]).second)
            Error(line, "the constant " + tokens[1].word + " is given twice");
    }

    static bool IsConstantName(const std::string& word) {
        if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
        for (char c : word)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
        return true;
    }

    // Replaces every $<name> word by its constant; false (with an error) for a name
    // that has no constant.
    bool Substitute(int line, std::vector<Token>* tokens) {
        for (Token& token : *tokens) {
            // Only a whole unquoted word is replaced: a lone $ and a $ inside a quoted text or in
            // the middle of a word stay as they are.
            if (token.quoted || token.word.size() < 2 || token.word[0] != '$') continue;
            const auto found = constants_.find(token.word.substr(1));
            if (found == constants_.end()) {
                Error(line, "no constant is named " + token.word.substr(1));
                return false;
            }
            // The whole token is copied, with its quoted mark, so a constant given as a quoted
            // text fits where the handlers ask for one. The constant must be defined above this
            // line, since lines are substituted as they are read.
            token = found->second;
        }
        return true;
    }

    void Error(int line, const std::string& what) { ErrorIn(fileName_, line, what); }
    // The checks that run after reading call this one with the record's own file, because by then
    // fileName_ no longer names a script.
    void ErrorIn(const std::string& file, int line, const std::string& what) {
        errors_.push_back(file + ":" + std::to_string(line) + ": " + what);
    }

    static bool IsWord(const Token& token, const char* word) { return !token.quoted && token.word == word; }

    void Line(int line, const std::vector<Token>& tokens) {
        if (!open_) {
            Outside(line, tokens);
            return;
        }
        // Only a bare end closes the record. With more words on the line it is treated as a body
        // line.
        if (IsWord(tokens[0], "end") && tokens.size() == 1) {
            Close();
            return;
        }
        if (IsWidgetClass(open_->tag))
            WidgetLine(line, tokens);
        else
            BodyLine(line, tokens);
    }

    void Outside(int line, const std::vector<Token>& tokens) {
        if (IsWord(tokens[0], "version")) {
            std::optional<uint32_t> value = tokens.size() == 2 ? ParseInteger(tokens[1].word) : std::nullopt;
            if (!value || *value < 1 || *value > 3)
                Error(line, "version takes 1, 2 or 3");
            else if (!records_.empty() || versionLine_)
                Error(line, "the version comes once, before the records");
            else
                version_ = *value;
            // Set even when the value was refused, so a second version line is reported in either
            // case.
            versionLine_ = line;
            return;
        }
        if (IsWord(tokens[0], "record")) {
            if (tokens.size() != 4 || tokens[1].quoted || tokens[1].word.size() != 4 || !tokens[3].quoted) {
                Error(line, "expected: record <tag> <id> \"<name>\"");
                return;
            }
            std::optional<uint32_t> id = ParseInteger(tokens[2].word);
            const uint32_t tag = Tag(tokens[1].word);
            if (!id) Error(line, "the record id is not a 32-bit integer");
            // The vers tag is kept for the header, which Write puts out itself from version_.
            if (!IsPrintableTag(tag) || tag == Tag("vers")) Error(line, "not a record tag: " + tokens[1].word);
            // The name is stored as a line ended by a line feed, so one inside it would cut the
            // name short and shift the body.
            if (BreaksLine(tokens[3].units)) Error(line, "a record name holds no line end or zero");
            // The record is opened even if its id, tag or name was refused, so its lines are still
            // checked and its end line has something to close.
            open_ = Record{line, tag, id.value_or(0), tokens[3].units, {}, {}, fileName_};
            chunks_.clear();
            exclusive_.reset();
            entries_ = 0;
            return;
        }
        Error(line, "expected version or record");
    }

    // ---- widget records ----

    void WidgetLine(int line, const std::vector<Token>& tokens) {
        const Token& head = tokens[0];
        if (IsWord(head, "child")) {
            // Children belong to the chunk just before them. Any other chunk line in between ends
            // the hier chunk's list.
            if (chunks_.empty() || !chunks_.back().hierarchy) {
                Error(line, "child lines follow a hier line");
                return;
            }
            if (tokens.size() != 3 || tokens[1].quoted || tokens[1].word.size() != 4 || !tokens[2].quoted) {
                Error(line, "expected: child <class tag> \"<name>\"");
                return;
            }
            const uint32_t tag = Tag(tokens[1].word);
            // The length is given because a view made from the bare literal would stop at its zero
            // and be empty.
            if (HasUnit(tokens[2].units, std::u16string_view(u"\0", 1))) Error(line, "a text holds no zero");
            chunks_.back().entries.emplace_back(tokens[2].units, tag);
            open_->references.push_back({line, tokens[2].units, tag, true});
            return;
        }
        if (head.quoted || head.word.size() != 4) {
            Error(line, "expected a chunk tag");
            return;
        }
        const uint32_t tag = Tag(head.word);
        // Which chunks are allowed depends on the widget class, and the spec also decides how the
        // value is read and whether it names another record.
        const ChunkSpec* spec = FindChunk(open_->tag, tag);
        if (!spec) {
            Error(line, "chunk '" + head.word + "' is not read by class '" + TagText(open_->tag) + "'");
            return;
        }
        // The chunk is built in a local and added only at the end, so an early return leaves
        // nothing half written in chunks_.
        PendingChunk chunk;
        PutU32(chunk.bytes, tag);
        if (spec->payload == Payload::Hierarchy) {
            if (tokens.size() != 1) Error(line, "hier takes no value: its children follow as child lines");
            chunk.hierarchy = true;
            chunks_.push_back(std::move(chunk));
            return;
        }
        if (spec->payload == Payload::Effect) {
            // Items in order; a point count is followed by that many (colour, location) pairs.
            size_t at = 1;
            // Writes the next token as a float for 'f' and as an integer otherwise. It moves on
            // only after success, and a missing, quoted or malformed token gives false.
            auto putItem = [&](char kind) {
                if (at >= tokens.size() || tokens[at].quoted) return false;
                if (kind == 'f') {
                    std::optional<float> number = ParseFloat(tokens[at].word);
                    if (!number) return false;
                    PutFloat(chunk.bytes, *number);
                } else {
                    std::optional<uint32_t> number = ParseInteger(tokens[at].word);
                    if (!number) return false;
                    PutU32(chunk.bytes, *number);
                }
                ++at;
                return true;
            };
            for (const char* item = spec->items; *item; ++item) {
                if (*item != 'n') {
                    if (!putItem(*item)) return Error(line, "chunk '" + head.word + "' takes the items " + spec->items);
                    continue;
                }
                // The count is read here without moving on, because the loop needs it; putItem
                // then writes the same token and steps past it. With items "fn", the values 1.5 2
                // c1 p1 c2 p2 give one float, the count 2 and two pairs: 24 bytes after the tag.
                std::optional<uint32_t> count = at < tokens.size() && !tokens[at].quoted ? ParseInteger(tokens[at].word) : std::nullopt;
                if (!count || !putItem('i')) return Error(line, "chunk '" + head.word + "' takes a point count");
                // A count that is negative as a signed number is written but takes no points, the
                // same as zero. Without the signed test, -1 would ask for over four billion pairs.
                for (uint32_t i = 0; i < *count && int32_t(*count) > 0; ++i)
                    if (!putItem('i') || !putItem('f')) return Error(line, "chunk '" + head.word + "' lacks a point");
            }
            if (at != tokens.size()) return Error(line, "chunk '" + head.word + "' has too many items");
            chunks_.push_back(std::move(chunk));
            return;
        }
        if (tokens.size() != 2) {
            Error(line, "chunk '" + head.word + "' takes one value");
            return;
        }
        const Token& value = tokens[1];
        switch (spec->payload) {
            case Payload::Flag:
            case Payload::Integer:
            case Payload::Ignored: {
                std::optional<uint32_t> number = value.quoted ? std::nullopt : ParseInteger(value.word);
                if (!number) return Error(line, "chunk '" + head.word + "' takes a 32-bit integer");
                PutU32(chunk.bytes, *number);
                break;
            }
            case Payload::Float: {
                std::optional<float> number = value.quoted ? std::nullopt : ParseFloat(value.word);
                if (!number) return Error(line, "chunk '" + head.word + "' takes a number");
                PutFloat(chunk.bytes, *number);
                break;
            }
            case Payload::Text:
            case Payload::UserValue:
            case Payload::Cursor:
                if (!value.quoted) return Error(line, "chunk '" + head.word + "' takes a quoted text");
                if (HasUnit(value.units, std::u16string_view(u"\0", 1))) return Error(line, "a text holds no zero");
                if (spec->payload == Payload::UserValue) CheckUserValue(line, value.units);
                if (spec->payload == Payload::Cursor) CheckCursor(line, value.units);
                // An empty text is allowed and refers to nothing, so it is not looked up.
                if (spec->payload == Payload::Text && !value.units.empty()) NoteReference(line, *spec, value.units);
                // kDroppedUnit goes in front of the closing zero of each zero-ended text, here as
                // well as in child names and text fields. Leaving it out in one place would change
                // that text's layout.
                PutUnits(chunk.bytes, value.units + kDroppedUnit + u'\0');
                break;
            case Payload::Hierarchy:
            case Payload::Effect:
                break;
        }
        chunks_.push_back(std::move(chunk));
    }

    void NoteReference(int line, const ChunkSpec& spec, const std::u16string& name) {
        if (!spec.names || !*spec.names) return;
        // A default cursor must match a curs chunk of the same record, which may come further
        // down, so it waits for Close. Other names wait for Check, where all records are known.
        if (std::strcmp(spec.names, "curs") == 0) {
            defaultCursors_.push_back({line, name});
            return;
        }
        open_->references.push_back({line, name, Tag(spec.names), false});
    }

    // "index|real or int|number", as the widget reader takes it.
    void CheckUserValue(int line, const std::u16string& units) {
        const std::string text = UnitsToUtf8(units);
        const size_t bar = text.find('|');
        // If there is no first bar, the missing position is passed on, so one test covers both
        // bars.
        const size_t second = bar == std::string::npos ? bar : text.find('|', bar + 1);
        if (second == std::string::npos) return Error(line, "usrd takes \"index|type|value\"");
        std::string index = text.substr(0, bar);
        // Blanks are trimmed around the index only; the type must match exactly. In " 3 |real|0.5"
        // the bars are at 3 and 8, which gives index 3, type real and value 0.5.
        index.erase(0, index.find_first_not_of(" \t"));
        index.erase(index.find_last_not_of(" \t") + 1);
        const std::optional<uint32_t> slot = ParseInteger(index);
        // The signed view turns values from 0x80000000 up into negative ones, which are refused.
        if (!slot || int32_t(*slot) < 0 || int32_t(*slot) > 7) return Error(line, "usrd index is 0 to 7");
        const std::string type = text.substr(bar + 1, second - bar - 1);
        if (type != "real" && type != "int") return Error(line, "usrd type is real or int");
        if (!ParseFloat(text.substr(second + 1)) || text.compare(second + 1, 2, "0x") == 0)
            Error(line, "usrd value is a decimal number");
    }

    // "record name|x,y".
    void CheckCursor(int line, const std::u16string& units) {
        const size_t bar = units.find(u'|');
        const size_t comma = bar == std::u16string::npos ? bar : units.find(u',', bar + 1);
        if (comma == std::u16string::npos) return Error(line, "curs takes \"name|x,y\"");
        // For "arrow|4,7" the name is "arrow", x is 4 and y is 7. y runs to the end of the text,
        // so a second comma lands in it and must pass as part of a number.
        const std::string x = UnitsToUtf8(units.substr(bar + 1, comma - bar - 1));
        const std::string y = UnitsToUtf8(units.substr(comma + 1));
        if (!ParseFloat(x) || !ParseFloat(y) || x.rfind("0x", 0) == 0 || y.rfind("0x", 0) == 0)
            return Error(line, "curs hot spot is two decimal numbers");
        const std::u16string name = units.substr(0, bar);
        cursorNames_.insert(name);
        // Tag 0 lets the cursor be any widget class the factory makes, and Check tests it.
        open_->references.push_back({line, name, 0, false});
    }

    // Lays out the body as a byte size followed by the chunks. The size does not count its own
    // four bytes: a lone hier without children is 8 bytes, tag and count 0, so the body is 12.
    std::vector<uint8_t> WidgetBody() {
        std::vector<uint8_t> chunks;
        for (PendingChunk& chunk : chunks_) {
            chunks.insert(chunks.end(), chunk.bytes.begin(), chunk.bytes.end());
            if (!chunk.hierarchy) continue;
            PutU32(chunks, uint32_t(chunk.entries.size()));
            for (const auto& [name, tag] : chunk.entries) {
                PutUnits(chunks, name + kDroppedUnit + u'\0');
                PutU32(chunks, tag);
            }
        }
        std::vector<uint8_t> body;
        PutU32(body, uint32_t(chunks.size()));
        body.insert(body.end(), chunks.begin(), chunks.end());
        return body;
    }

    // ---- other records ----

    void BodyLine(int line, const std::vector<Token>& tokens) {
        const uint32_t tag = open_->tag;
        // A quoted first token gives an empty head, so a quoted "line" is not taken for the
        // keyword.
        const std::string& head = tokens[0].quoted ? std::string() : tokens[0].word;
        std::vector<uint8_t>& body = open_->body;
        auto quoted = [&](size_t i) { return tokens.size() > i && tokens[i].quoted; };
        auto integer = [&](size_t i) -> std::optional<uint32_t> {
            return tokens.size() > i && !tokens[i].quoted ? ParseInteger(tokens[i].word) : std::nullopt;
        };
        auto line16 = [&](const std::u16string& units) {
            if (BreaksLine(units)) return Error(line, "a line holds no line end or zero");
            PutUnits(body, units + u'\n');
        };

        if (tag == Tag("text")) {
            // Even an empty text adds a line feed to the body, so the body test catches a second
            // line and an empty text still counts as given.
            if (head != "line" || tokens.size() != 2 || !quoted(1) || !body.empty())
                return Error(line, "a text record holds one line \"<text>\"");
            return line16(tokens[1].units);
        }
        if (tag == Tag("txlt") || tag == Tag("imlt") || tag == Tag("iml8")) {
            if (head == "exclusive") {
                // The value goes into the list's header, ahead of the entries, and 0 is written
                // when the line is left out.
                if (tokens.size() != 2 || !integer(1) || exclusive_ || entries_)
                    return Error(line, "exclusive <integer> comes once, before the entries");
                exclusive_ = *integer(1);
                return;
            }
            const bool list = tag == Tag("txlt");
            if (head != (list ? "entry" : "image")) return Error(line, list ? "expected entry" : "expected image");
            ++entries_;
            if (!list) {
                if (tokens.size() != 2 || !quoted(1)) return Error(line, "expected: image \"<image record name>\"");
                // Lists hold image names, not pictures, so each must lead to an imag record. This
                // layout is the same in the three versions.
                open_->references.push_back({line, tokens[1].units, Tag("imag"), false});
                return line16(tokens[1].units);
            }
            // The entry layout follows the file version: a text line in 1, a text line and an
            // integer in 2, and two integers with no text in 3.
            if (version_ == 1) {
                if (tokens.size() != 2 || !quoted(1))
                    return Error(line, "version-1 entries are: entry \"<text>\"");
                return line16(tokens[1].units);
            }
            if (version_ == 2) {
                if (tokens.size() != 3 || !quoted(1) || !integer(2))
                    return Error(line, "version-2 entries are: entry \"<text>\" <id>");
                line16(tokens[1].units);
                return PutU32(body, *integer(2));
            }
            if (tokens.size() != 3 || !integer(1) || !integer(2))
                return Error(line, "version-3 entries are: entry <string id> <field>");
            PutU32(body, *integer(1));
            return PutU32(body, *integer(2));
        }
        if (tag == Tag("imag") || tag == Tag("font") || tag == Tag("audi")) {
            if (!body.empty() || tokens.size() != 2 || !quoted(1) || (head != "file" && head != "data"))
                return Error(line, "the record holds one file \"<path>\" or data \"<hex>\"");
            std::vector<uint8_t> bytes;
            // Both sources fill the same buffer, so the format tests below also cover bytes given
            // as hex.
            if (head == "data" ? !ParseHex(tokens[1].units, &bytes) : !ReadFile(tokens[1].units, &bytes))
                return Error(line, head == "data" ? "data takes hexadecimal bytes"
                                                  : "cannot read " + UnitsToUtf8(tokens[1].units));
            if (tag == Tag("imag") && !IsPng(bytes)) return Error(line, "not a PNG file");
            if (tag == Tag("font") && !IsFont(bytes)) return Error(line, "not a font file");
            if (tag == Tag("audi") && !IsWav(bytes)) return Error(line, "not a WAV file");
            // The size goes in front of the bytes, unlike a data line in a record of another type,
            // which adds its bytes bare. It also makes the body non-empty, so a second file or
            // data line is refused.
            PutU32(body, uint32_t(bytes.size()));
            body.insert(body.end(), bytes.begin(), bytes.end());
            return;
        }
        if (tag == Tag("grad")) {
            std::optional<float> position =
                tokens.size() == 3 && !tokens[2].quoted ? ParseFloat(tokens[2].word) : std::nullopt;
            if (head != "point" || !integer(1) || !position)
                return Error(line, "expected: point <colour 0xAARRGGBB> <position>");
            // Points are counted here and the count is put in front at Close; each takes eight
            // bytes, colour then position.
            ++entries_;
            PutU32(body, *integer(1));
            return PutFloat(body, *position);
        }
        // Records of other types are written field by field.
        if (tokens.size() != 2) return Error(line, "expected: i32, f32, line, text or data with one value");
        if (head == "i32" && integer(1)) return PutU32(body, *integer(1));
        if (head == "f32" && !tokens[1].quoted && ParseFloat(tokens[1].word))
            return PutFloat(body, *ParseFloat(tokens[1].word));
        if (head == "line" && quoted(1)) return line16(tokens[1].units);
        if (head == "text" && quoted(1)) {
            if (HasUnit(tokens[1].units, std::u16string_view(u"\0", 1))) return Error(line, "a text holds no zero");
            return PutUnits(body, tokens[1].units + kDroppedUnit + u'\0');
        }
        std::vector<uint8_t> bytes;
        if (head == "data" && quoted(1) && ParseHex(tokens[1].units, &bytes)) {
            body.insert(body.end(), bytes.begin(), bytes.end());
            return;
        }
        Error(line, "expected: i32 <integer>, f32 <number>, line \"<text>\", text \"<text>\" or data \"<hex>\"");
    }

    // Folders are tried in order and the first file that opens wins: with folders a and b, "x.png"
    // means a/x.png, then b/x.png. An absolute path, or a list with only empty folders, leaves no
    // candidate and the path is used as written. Unlike includes, these paths do not depend on the
    // script's folder.
    bool ReadFile(const std::u16string& path, std::vector<uint8_t>* bytes) {
        const std::string relative = UnitsToUtf8(path);
        std::vector<std::string> candidates;
        for (const std::string& folder : folders_)
            if (!folder.empty() && relative.rfind('/', 0) != 0) candidates.push_back(folder + "/" + relative);
        if (candidates.empty()) candidates.push_back(relative);
        for (const std::string& full : candidates) {
            std::ifstream in(full, std::ios::binary);
            if (!in) continue;
            bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return true;
        }
        return false;
    }

    // Finishes what could not be written line by line, because counts and sizes come before the
    // data they describe.
    void Close() {
        const uint32_t tag = open_->tag;
        if (IsWidgetClass(tag)) {
            if (chunks_.empty()) Error(open_->line, "a widget record holds at least one chunk");
            for (const auto& [line, name] : defaultCursors_)
                if (!cursorNames_.count(name)) Error(line, "dcur names no cursor of this record's curs chunks");
            open_->body = WidgetBody();
        } else if (tag == Tag("txlt") || tag == Tag("imlt") || tag == Tag("iml8")) {
            std::vector<uint8_t> body;
            // Two entries without an exclusive line give the header 0, 2. A list with no entries
            // is allowed and is just the header.
            PutU32(body, exclusive_.value_or(0));
            PutU32(body, entries_);
            body.insert(body.end(), open_->body.begin(), open_->body.end());
            open_->body = std::move(body);
        } else if (tag == Tag("grad")) {
            std::vector<uint8_t> body;
            PutU32(body, entries_);
            body.insert(body.end(), open_->body.begin(), open_->body.end());
            open_->body = std::move(body);
        } else if ((tag == Tag("text") || tag == Tag("imag") || tag == Tag("font") || tag == Tag("audi")) &&
                   open_->body.empty()) {
            Error(open_->line, "the record is empty");
        }
        records_.push_back(std::move(*open_));
        open_.reset();
        // Cleared here and not when a record opens, so the next record's cursors are not matched
        // against this one's.
        defaultCursors_.clear();
        cursorNames_.clear();
    }

    // ---- checks across records ----

    void Check() {
        // The map points into records_, which must not grow from here on, as growth could move the
        // records. Unnamed records are left out, so several may exist, but none can be referred
        // to.
        std::map<std::u16string, const Record*> byName;
        for (const Record& record : records_) {
            if (record.name.empty()) continue;
            auto [at, added] = byName.emplace(record.name, &record);
            if (!added)
                ErrorIn(record.file, record.line, "the name \"" + UnitsToUtf8(record.name) + "\" is taken by the record on line " +
                                       std::to_string(at->second->line));
        }
        for (const Record& record : records_) {
            for (const Reference& ref : record.references) {
                auto found = byName.find(ref.name);
                const Record* target = found == byName.end() ? nullptr : found->second;
                std::string quoted(1, '"');
                quoted += UnitsToUtf8(ref.name);
                quoted += '"';
                // The class is tested before the name, since a child the factory cannot make is
                // wrong even if such a record exists. Each reference reports at most one error.
                if (ref.child && !FactoryMakes(ref.tag)) {
                    ErrorIn(record.file, ref.line, "the factory cannot make class '" + TagText(ref.tag) + "'");
                } else if (ref.name.empty()) {
                    ErrorIn(record.file, ref.line, "an empty name finds no record");
                } else if (!target) {
                    // With a tag the target must have exactly that type; with tag 0 any class the
                    // factory makes will do.
                    ErrorIn(record.file, ref.line, "no record is named " + quoted);
                } else if (ref.tag ? target->tag != ref.tag : !FactoryMakes(target->tag)) {
                    ErrorIn(record.file, ref.line, "the record " + quoted + " is a '" + TagText(target->tag) + "', not " +
                                        (ref.tag ? "a '" + TagText(ref.tag) + "'" : std::string("a widget")));
                }
            }
        }
        CheckCycles(byName);
        CheckIds();
    }

    // A lookup by id takes the first record of that type and id, so a second one would
    // be read in its place. Widget records that trees name as children are the
    // exception: they are built by name, and their ids only tell the widgets of one
    // tree apart (every button's label has the same id). Id 0 is no id.
    void CheckIds() {
        // Keyed by tag and name, as child lines give them. Two child labels may share id 5, but if
        // one of them is named by no tree, the later record is reported.
        std::set<std::pair<uint32_t, std::u16string>> children;
        for (const Record& record : records_)
            for (const Reference& ref : record.references)
                if (ref.child) children.emplace(ref.tag, ref.name);
        const auto isChild = [&](const Record& record) { return children.count({record.tag, record.name}) > 0; };
        std::map<std::pair<uint32_t, uint32_t>, const Record*> first;
        for (const Record& record : records_) {
            if (record.id == 0) continue;
            // Type and id form the key together, so records of different types may use the same
            // id. The first record stays in the map, and later ones are compared with it.
            auto [at, added] = first.emplace(std::make_pair(record.tag, record.id), &record);
            if (added || (isChild(record) && isChild(*at->second))) continue;
            const Record& other = *at->second;
            ErrorIn(record.file, record.line,
                    "the type '" + TagText(record.tag) + "' and id " + std::to_string(record.id) + " of \"" +
                        UnitsToUtf8(record.name) + "\" are taken by \"" + UnitsToUtf8(other.name) + "\" at " + other.file +
                        ":" + std::to_string(other.line) + " (a lookup by id finds only the first)");
        }
    }

    // A widget record whose children lead back to it would be built without end.
    void CheckCycles(const std::map<std::u16string, const Record*>& byName) {
        std::map<const Record*, int> state;  // 1 on the path, 2 done
        // A depth-first walk along child lines. If A has child B and B has child A, A and B are
        // both marked 1 when A is met again, and the error lands on B's line. It is a
        // std::function because the lambda calls itself.
        std::function<bool(const Record*)> visit = [&](const Record* record) {
            state[record] = 1;
            for (const Reference& ref : record->references) {
                if (!ref.child) continue;
                auto found = byName.find(ref.name);
                // Missing children and children of the wrong type were already reported by Check,
                // so the walk passes them by.
                if (found == byName.end() || found->second->tag != ref.tag) continue;
                const int seen = state[found->second];
                if (seen == 1) {
                    ErrorIn(record->file, ref.line, "the child \"" + UnitsToUtf8(ref.name) + "\" contains this record");
                    // The false goes back up through the callers, so one walk stops at the first
                    // cycle it finds.
                    return false;
                }
                if (seen == 0 && !visit(found->second)) return false;
            }
            // A finished record is not walked again, so a child shared by several parents costs
            // one visit and is not mistaken for a cycle.
            state[record] = 2;
            return true;
        };
        for (const Record& record : records_)
            if (!state[&record]) visit(&record);
    }

    std::vector<uint8_t> Write() const {
        std::vector<uint8_t> out;
        // The header has the same tag and size frame as a record but no id or name, so its size is
        // just the four bytes of the version.
        PutU32(out, Tag("vers"));
        PutU32(out, 4);
        PutU32(out, version_);
        for (const Record& record : records_) {
            // Built apart because the size comes first and covers id, name line and body. Id 7,
            // name "ab" and a text body "x" give 4 + 6 + 4 = 14, so the record takes 22 bytes with
            // its tag and size. An unnamed record still gets its line feed.
            std::vector<uint8_t> rest;
            PutU32(rest, record.id);
            PutUnits(rest, record.name + u'\n');
            rest.insert(rest.end(), record.body.begin(), record.body.end());
            PutU32(out, record.tag);
            PutU32(out, uint32_t(rest.size()));
            out.insert(out.end(), rest.begin(), rest.end());
        }
        return out;
    }

    std::string scriptName_;
    std::string fileName_;
    // Shared by the main script and its includes, so a constant from an included script can be
    // used after the include line.
    std::map<std::string, Token> constants_;
    std::vector<std::string> folders_;
    // One entry is enough to keep Run from writing bytes.
    std::vector<std::string> errors_;
    uint32_t version_ = 1;
    // 0 until a version line has been seen.
    int versionLine_ = 0;
    std::vector<Record> records_;
    // Set from a record line to its end line; whether it is set decides how the next line is read.
    std::optional<Record> open_;
    std::vector<PendingChunk> chunks_;
    std::optional<uint32_t> exclusive_;
    // Counts list entries and gradient points alike, and starts again at 0 with each record.
    uint32_t entries_ = 0;
    std::vector<std::pair<int, std::u16string>> defaultCursors_;
    std::set<std::u16string> cursorNames_;
};

}  // namespace

// The single folder becomes a list of one. An empty string there means that file paths are used as
// written.
PackOutput Pack(const std::string& script, const std::string& scriptName, const std::string& files) {
    return Packer(scriptName, std::vector<std::string>{files}).Run(script);
}

PackOutput Pack(const std::string& script, const std::string& scriptName, const std::vector<std::string>& folders) {
    return Packer(scriptName, folders).Run(script);
}

}  // namespace zrf
