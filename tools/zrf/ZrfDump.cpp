/*
 * Turns the bytes of a packed resource file back into script text. Dump runs a Dumper once over
 * the file: it walks the records by their tag and size, and picks a script form for each body by
 * its tag. Bodies are read through Reader cursors that are passed by value and end where the
 * record ends, so reading one record can't run into the next. Script text and errors pile up side
 * by side; a record that can't be read ends the walk, but the text before it is still returned.
 * The version from the first record is carried along because it decides how text lists are laid
 * out.
 */
#include "tools/zrf/ZrfDump.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/zrf/ZrfRecordForms.h"
#include "tools/zrf/ZrfTables.h"
#include "tools/zrf/ZrfText.h"

namespace zrf {

namespace {

// Appends a space and the word, piece by piece: GCC 12's overlap check misreads
// `line += " " + word` once inlined.
void AddWord(std::string& line, const std::string& word) {
    line += ' ';
    line += word;
}

// Covers the half-open range from..to, two lowercase digits a byte: 0x0A 0xFF gives "0aff". The
// buffer's third place is for the terminating zero.
std::string HexText(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    std::string out;
    char pair[3];
    for (size_t i = from; i < to; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

// Reads a resource file's bytes in the forms the packer writes.
class Reader {
public:
    // Keeps a reference, so the bytes must outlive the reader. Positions are offsets into the
    // whole file, not into the record, and from must not exceed to: the remaining length is an
    // unsigned subtraction.
    Reader(const std::vector<uint8_t>& bytes, size_t from, size_t to) : bytes_(bytes), at_(from), end_(to) {}

    // Little-endian: 10 01 00 00 in hex reads as 0x110, which is 272. On failure neither the
    // position nor the value changes.
    bool U32(uint32_t* value) {
        if (end_ - at_ < 4) return false;
        *value = uint32_t(bytes_[at_]) | uint32_t(bytes_[at_ + 1]) << 8 | uint32_t(bytes_[at_ + 2]) << 16 |
                 uint32_t(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    bool Float(float* value) {
        uint32_t bits = 0;
        if (!U32(&bits)) return false;
        // Copying the bits is the defined way to reinterpret them; reading through a cast pointer
        // would break the aliasing rules.
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }
    // Units up to the terminator, which must be there; the terminator is consumed.
    bool UnitsUntil(char16_t terminator, std::u16string* units) {
        units->clear();
        // Takes two bytes at a time, low byte first. Without a terminator the position has moved
        // and the units read so far stay in the output, so a caller must give up on false.
        while (end_ - at_ >= 2) {
            const char16_t unit = char16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
            at_ += 2;
            if (unit == terminator) return true;
            units->push_back(unit);
        }
        return false;
    }
    // A line as the packer writes it: units, then LF.
    bool Line(std::u16string* units) { return UnitsUntil(u'\n', units) && !BreaksLine(*units); }
    // A chunk text: units, the dropped unit, then a zero.
    bool Text(std::u16string* units) {
        // The empty test has to precede back(), which is undefined on an empty string. The dropped
        // unit is required, then removed, so the script shows the text alone.
        if (!UnitsUntil(u'\0', units) || units->empty() || units->back() != kDroppedUnit) return false;
        units->pop_back();
        return true;
    }
    size_t at() const { return at_; }
    size_t left() const { return end_ - at_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_;
    size_t end_;
};

// Good for one Run, as the text and errors are gathered in members that are not cleared. It refers
// to the caller's bytes but copies the folder name.
class Dumper {
public:
    Dumper(const std::vector<uint8_t>& bytes, const std::string& files) : bytes_(bytes), files_(files) {}

    DumpOutput Run() {
        DumpOutput output;
        size_t at = 0;
        int index = 0;
        uint32_t version = 0;
        while (at < bytes_.size()) {
            Reader header(bytes_, at, bytes_.size());
            uint32_t tag = 0;
            uint32_t size = 0;
            // The size is compared with what is left instead of being added to the offset, which
            // could wrap. In a file of 20 bytes, a first record with its 8-byte header may claim
            // at most 12.
            if (!header.U32(&tag) || !header.U32(&size) || size > bytes_.size() - header.at()) {
                Fail("record at offset " + std::to_string(at) + ": cut short");
                break;
            }
            const size_t end = header.at() + size;
            if (tag == Tag("vers")) {
                if (index != 0 || size != 4) {
                    Fail("a version record other than the first");
                    break;
                }
                // Can't fail, since the size was just checked to be 4.
                header.U32(&version);
                out_ += "version " + std::to_string(version) + "\n";
            } else {
                // Recorded as an error, yet the walk goes on with version 0, so the records can
                // still be shown.
                if (index == 0) Fail("the file does not start with a version record");
                if (!RecordText(tag, Reader(bytes_, header.at(), end), index, version)) break;
            }
            // Moves on by the stated size, since the body was read through a copy and this
            // position has not changed.
            at = end;
            // The version record counts too, so the record after it is number 1 in messages and
            // file names.
            ++index;
        }
        output.script = out_;
        output.errors = errors_;
        return output;
    }

private:
    void Fail(const std::string& what) { errors_.push_back(what); }

    // Header and lines are built apart and added to the script only when the whole body was read,
    // so a refused record leaves no half-written block.
    bool RecordText(uint32_t tag, Reader body, int index, uint32_t version) {
        uint32_t id = 0;
        std::u16string name;
        const std::string where = "record " + std::to_string(index);
        if (!IsPrintableTag(tag)) return Fail(where + ": its tag is not four printable characters"), false;
        if (!body.U32(&id) || !body.Line(&name)) return Fail(where + ": no name line"), false;
        std::string text = "\nrecord " + TagText(tag) + " " + std::to_string(id) + " " + QuoteUnits(name) + "\n";
        std::string lines;
        bool ok = false;
        // The body is now just past the name, and the chosen method gets a copy from there. Tags
        // without a form of their own fall through to DataLines, which accepts any bytes.
        if (IsWidgetClass(tag))
            ok = WidgetLines(tag, body, &lines);
        else if (tag == Tag("text"))
            ok = TextLines(body, &lines);
        else if (tag == Tag("txlt") || tag == Tag("imlt") || tag == Tag("iml8"))
            ok = ListLines(tag, body, version, &lines);
        else if (tag == Tag("imag") || tag == Tag("font") || tag == Tag("audi"))
            ok = FileLines(tag, body, index, &lines);
        else if (tag == Tag("grad"))
            ok = GradientLines(body, &lines);
        else
            ok = DataLines(body, &lines);
        if (!ok) return Fail(where + " (" + TagText(tag) + " " + UnitsToUtf8(name) + "): its data has no script form"), false;
        out_ += text + lines + "end\n";
        return true;
    }

    bool WidgetLines(uint32_t classTag, Reader body, std::string* lines) {
        // The stated size must match the rest of the record exactly, and a widget without chunks
        // is refused.
        uint32_t size = 0;
        if (!body.U32(&size) || size != body.left() || size == 0) return false;
        while (body.left() > 0) {
            uint32_t tag = 0;
            body.U32(&tag);
            // The lookup needs the class as well as the chunk tag. An unknown chunk refuses the
            // whole record: its length is not stored, so there is no way to step over it.
            const ChunkSpec* spec = FindChunk(classTag, tag);
            if (!spec) return false;
            std::string line = "  " + TagText(tag);
            uint32_t value = 0;
            float real = 0;
            std::u16string units;
            switch (spec->payload) {
                case Payload::Flag:
                case Payload::Integer:
                case Payload::Ignored:
                    if (!body.U32(&value)) return false;
                    // Shown as signed, so 0xFFFFFFFF becomes -1. Ignored values are printed as
                    // well, which keeps them in the script and the reader in step.
                    AddWord(line, std::to_string(int32_t(value)));
                    break;
                case Payload::Float:
                    if (!body.Float(&real)) return false;
                    AddWord(line, FloatText(real));
                    break;
                case Payload::Text:
                case Payload::UserValue:
                case Payload::Cursor:
                    if (!body.Text(&units)) return false;
                    AddWord(line, QuoteUnits(units));
                    break;
                case Payload::Effect:
                    // Each letter of items describes one value: f is a float, any other letter an
                    // integer. After an n, the integer is also the number of colour and float
                    // pairs that follow, so a value of 2 brings four more words from 16 bytes.
                    for (const char* item = spec->items; *item; ++item) {
                        if (*item == 'f') {
                            if (!body.Float(&real)) return false;
                            AddWord(line, FloatText(real));
                            continue;
                        }
                        if (!body.U32(&value)) return false;
                        AddWord(line, std::to_string(int32_t(value)));
                        if (*item != 'n') continue;
                        // Compared as signed, so a negative count is printed but reads no pairs.
                        for (int32_t i = 0; i < int32_t(value); ++i) {
                            uint32_t colour = 0;
                            if (!body.U32(&colour) || !body.Float(&real)) return false;
                            AddWord(line, std::to_string(int32_t(colour)));
                            AddWord(line, FloatText(real));
                        }
                    }
                    break;
                case Payload::Hierarchy: {
                    uint32_t count = 0;
                    // Only a coarse limit, as a child takes at least 8 bytes; the checked reads in
                    // the loop set the exact one.
                    if (!body.U32(&count) || count > body.left()) return false;
                    for (uint32_t i = 0; i < count; ++i) {
                        uint32_t childTag = 0;
                        // The file holds the child's name before its tag, while the script line
                        // puts the tag first.
                        if (!body.Text(&units) || !body.U32(&childTag) || !IsPrintableTag(childTag)) return false;
                        line += "\n    child " + TagText(childTag) + " " + QuoteUnits(units);
                    }
                    break;
                }
            }
            *lines += line + "\n";
        }
        return true;
    }

    bool TextLines(Reader body, std::string* lines) {
        std::u16string units;
        // Exactly one line is allowed; bytes after it refuse the record.
        if (!body.Line(&units) || body.left() != 0) return false;
        *lines += "  line " + QuoteUnits(units) + "\n";
        return true;
    }

    // Image lists hold one line per item in every version. Text list entries vary: two integers in
    // version 3, a line and an integer in version 2, a line alone otherwise.
    bool ListLines(uint32_t tag, Reader body, uint32_t version, std::string* lines) {
        uint32_t exclusive = 0;
        uint32_t count = 0;
        if (!body.U32(&exclusive) || !body.U32(&count) || count > body.left()) return false;
        *lines += "  exclusive " + std::to_string(int32_t(exclusive)) + "\n";
        for (uint32_t i = 0; i < count; ++i) {
            std::u16string units;
            uint32_t a = 0;
            uint32_t b = 0;
            if (tag != Tag("txlt")) {
                if (!body.Line(&units)) return false;
                *lines += "  image " + QuoteUnits(units) + "\n";
            } else if (version == 3) {
                if (!body.U32(&a) || !body.U32(&b)) return false;
                *lines += "  entry " + std::to_string(int32_t(a)) + " " + std::to_string(int32_t(b)) + "\n";
            } else {
                if (!body.Line(&units)) return false;
                *lines += "  entry " + QuoteUnits(units);
                if (version == 2) {
                    if (!body.U32(&a)) return false;
                    AddWord(*lines, std::to_string(int32_t(a)));
                }
                *lines += "\n";
            }
        }
        // Left-over bytes mean the layout was not the one assumed, so the list is refused rather
        // than shown in part.
        return body.left() == 0;
    }

    bool FileLines(uint32_t tag, Reader body, int index, std::string* lines) {
        uint32_t count = 0;
        if (!body.U32(&count) || count != body.left() || count == 0) return false;
        // An offset into the whole file, which is why it can index bytes_ directly below.
        const size_t from = body.at();
        if (files_.empty()) {
            *lines += "  data \"" + HexText(bytes_, from, from + count) + "\"\n";
            return true;
        }
        char name[32];
        // The record's index keeps the names apart: an image at index 7 becomes imag-007.png.
        std::snprintf(name, sizeof name, "%s-%03d.%s", TagText(tag).c_str(), index,
                      tag == Tag("imag") ? "png" : tag == Tag("audi") ? "wav" : "font");
        // The folder must exist, since opening a stream doesn't create it; a file of the same name
        // is replaced.
        std::ofstream file(files_ + "/" + name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes_.data() + from), std::streamsize(count));
        if (!file) return false;
        *lines += std::string("  file \"") + name + "\"\n";
        return true;
    }

    bool GradientLines(Reader body, std::string* lines) {
        uint32_t count = 0;
        // A point takes 8 bytes, so 24 bytes must come with a count of 3. Dividing the length
        // avoids multiplying the count, which could wrap, and once this holds the reads in the
        // loop can't run short.
        if (!body.U32(&count) || body.left() / 8 != count || body.left() % 8) return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t colour = 0;
            float position = 0;
            body.U32(&colour);
            body.Float(&position);
            char text[16];
            std::snprintf(text, sizeof text, "0x%08X", colour);
            *lines += std::string("  point ") + text + " " + FloatText(position) + "\n";
        }
        return true;
    }

    bool DataLines(Reader body, std::string* lines) {
        // An empty body gives no data line, just the record's header and its end.
        if (body.left() > 0) *lines += "  data \"" + HexText(bytes_, body.at(), body.at() + body.left()) + "\"\n";
        return true;
    }

    const std::vector<uint8_t>& bytes_;
    std::string files_;
    std::string out_;
    std::vector<std::string> errors_;
};

}  // namespace

// With an empty folder name, file contents are written into the script as hex instead of into
// separate files.
DumpOutput Dump(const std::vector<uint8_t>& bytes, const std::string& files) { return Dumper(bytes, files).Run(); }

}  // namespace zrf
