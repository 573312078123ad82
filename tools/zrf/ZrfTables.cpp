/*
 * Holds a fixed table of widget classes, each with its own chunk tags and the tag of its base, and
 * answers lookups on it. A chunk lookup finds the class by tag, then walks through its bases to
 * the root, so the nearest definition wins. The table is built on first use and not changed
 * afterwards, which lets the lookups hand out plain pointers into it. An unknown class tag gives
 * null, false or an empty list.
 */
#include "tools/zrf/ZrfTables.h"

#include <vector>

namespace zrf {

namespace {

// Lists only the chunks the class adds itself; inherited ones are found through `base`. A base tag
// with no entry would end the chain there without a message, and one that led back to the class
// would make the walks over the chain endless.
struct ClassSpec {
    const char* tag;
    const char* base;  // nullptr at the root of the chain
    std::vector<ChunkSpec> chunks;
};

// The text chunks of the text widget ('txwg') and of the text-image widget, which reads
// them alike except the wrap flag.
std::vector<ChunkSpec> TextChunks(bool wrap) {
    std::vector<ChunkSpec> chunks = {
        {"font", Payload::Text},    {"fsiz", Payload::Float},   {"fpsz", Payload::Float},
        {"fjst", Payload::Text},    {"fbld", Payload::Flag},    {"fita", Payload::Flag},
        {"fudl", Payload::Flag},    {"txsz", Payload::Flag},    {"txlx", Payload::Integer},
        {"txls", Payload::Text, "txlt"}, {"text", Payload::Text},
        {"tex+", Payload::Effect, "", "ii"},  // string-table id, field number
    };
    if (wrap) chunks.push_back({"txwr", Payload::Flag});
    return chunks;
}

const std::vector<ClassSpec>& Classes() {
    // Must stay as built: FindClass, FindChunk and ChunksOf return addresses of elements in here,
    // which a later insertion could move.
    static const std::vector<ClassSpec> classes = {
        {"wdgt",
         nullptr,
         {
             {"actv", Payload::Flag},      {"focs", Payload::Flag},      {"vsbl", Payload::Flag},
             {"sipr", Payload::Flag},      {"prop", Payload::Flag},      {"oblt", Payload::Flag},
             {"opac", Payload::Integer},   {"opct", Payload::Integer},   {"xpos", Payload::Float},
             {"ypos", Payload::Float},     {"xsiz", Payload::Float},     {"ysiz", Payload::Float},
             {"xpsr", Payload::Flag},      {"ypsr", Payload::Flag},      {"xpsd", Payload::Flag},
             {"ypsd", Payload::Flag},      {"xszr", Payload::Integer},   {"yszr", Payload::Integer},
             {"xgrd", Payload::Flag},      {"ygrd", Payload::Flag},      {"xcnt", Payload::Flag},
             {"ycnt", Payload::Flag},      {"kydn", Payload::Flag},      {"kyup", Payload::Flag},
             {"timr", Payload::Flag},      {"hrtb", Payload::Flag},      {"msmv", Payload::Flag},
             {"lbdn", Payload::Flag},      {"lbup", Payload::Flag},      {"mbdn", Payload::Flag},
             {"mbup", Payload::Flag},      {"rbdn", Payload::Flag},      {"rbup", Payload::Flag},
             {"mswh", Payload::Flag},      {"usrd", Payload::UserValue}, {"hier", Payload::Hierarchy},
             {"autt", Payload::Ignored},   {"tfpt", Payload::Ignored},   {"ttrg", Payload::Ignored},
             {"ttrt", Payload::Ignored},
         }},
        {"bkdp",
         "wdgt",
         {
             {"colr", Payload::Integer},
             {"grop", Payload::Integer},
             {"gran", Payload::Float},
             {"grcx", Payload::Float},
             {"grcy", Payload::Float},
             {"grac", Payload::Integer},
             {"whsb", Payload::Integer},
             {"fscr", Payload::Integer},
             {"grad", Payload::Text, "grad"},
             {"imag", Payload::Text, "imag"},
             {"dcur", Payload::Text, "curs"},
             {"curs", Payload::Cursor, nullptr},
         }},
        {"cowg",
         "wdgt",
         {
             {"colr", Payload::Integer},
             {"shad", Payload::Effect, "", "iifiiiii"},
             {"glow", Payload::Effect, "", "iifiiiii"},
             {"ctot", Payload::Effect, "", "iifiiii"},
             {"grdf", Payload::Effect, "", "ifiiffnii"},
             {"brde", Payload::Effect, "", "iiiiiiiiiifii"},
         }},
        {"imwg",
         "cowg",
         {
             {"imag", Payload::Text, "imag"},
             {"imls", Payload::Text, "imlt"},
             {"imlx", Payload::Integer},
             {"imsh", Payload::Flag},
             {"stim", Payload::Flag},
             {"imcm", Payload::Ignored},
         }},
        {"mkwg",
         "cowg",
         {
             {"imag", Payload::Text, "imag"},
             {"imls", Payload::Text, "iml8"},
             {"imlx", Payload::Integer},
             {"imsh", Payload::Flag},
             {"stim", Payload::Flag},
             {"imcm", Payload::Ignored},
         }},
        {"txwg", "mkwg", TextChunks(true)},
        // Made by code only, and the base of 'tewg'.
        {"tiwg", "imwg", TextChunks(false)},
        {"tewg",
         "tiwg",
         {
             {"txcl", Payload::Integer},
         }},
        // Tables take the coloured widget's colour and three of its effects, not glow or
        // border; the multi-line table reads the same block.
        {"tbwg",
         "wdgt",
         {
             {"colr", Payload::Integer},
             {"shad", Payload::Effect, "", "iifiiiii"},
             {"ctot", Payload::Effect, "", "iifiiii"},
             {"grdf", Payload::Effect, "", "ifiiffnii"},
         }},
        {"mltb", "tbwg", {}},
        // The shape widgets read the coloured widget's chunks, not the image widget's.
        {"rrwg",
         "cowg",
         {
             {"rrad", Payload::Float},
             {"rbwd", Payload::Float},
             {"rtbh", Payload::Float},
             {"rbcl", Payload::Integer},
             {"rctl", Payload::Flag},
             {"rctr", Payload::Flag},
             {"rcbl", Payload::Flag},
             {"rcbr", Payload::Flag},
         }},
        {"shwg",
         "cowg",
         {
             {"swrd", Payload::Float},
             {"swst", Payload::Flag},
             {"swsb", Payload::Flag},
             {"swsl", Payload::Flag},
             {"swsr", Payload::Flag},
         }},
        {"fmwg", "cowg", {{"frcl", Payload::Integer}}},
        // Made by code only: the static, rotating, sub-pixel and transition widgets read
        // the image widget's chunks.
        {"stwg", "imwg", {}},
        {"rtwg", "imwg", {}},
        {"sbwg", "imwg", {}},
        {"xnwg", "imwg", {}},
    };
    return classes;
}

const ClassSpec* FindClass(uint32_t tag) {
    for (const ClassSpec& spec : Classes())
        if (Tag(spec.tag) == tag) return &spec;
    return nullptr;
}

// The null at the root is what ends the walks in FindChunk and ChunksOf. From 'tewg' the steps are
// 'tiwg', 'imwg', 'cowg', 'wdgt', then null.
const ClassSpec* BaseOf(const ClassSpec& spec) { return spec.base ? FindClass(Tag(spec.base)) : nullptr; }

}  // namespace

std::string TagText(uint32_t tag) {
    std::string text(4, ' ');
    // The reverse of Tag, high byte first: 0x77646774 gives "wdgt". Bytes are copied unchecked;
    // IsPrintableTag tells whether the result is readable.
    for (int i = 0; i < 4; ++i) text[i] = char(tag >> (24 - 8 * i));
    return text;
}

bool IsPrintableTag(uint32_t tag) {
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = uint8_t(tag >> (24 - 8 * i));
        // Tokenize ends a bare word at a space, a quote or a '#', so a tag holding one could not
        // be written as a single word. The byte is unsigned, so values from 128 up fail the >= 127
        // test.
        if (c <= ' ' || c >= 127 || c == '"' || c == '#') return false;
    }
    return true;
}

// The same tag can differ by class. 'imls' asked of 'txwg' is found in its base 'mkwg' and names
// an 'iml8' record; asked of 'tewg' it is reached through 'tiwg' in 'imwg' and names an 'imlt'
// one.
const ChunkSpec* FindChunk(uint32_t classTag, uint32_t chunkTag) {
    for (const ClassSpec* spec = FindClass(classTag); spec; spec = BaseOf(*spec)) {
        for (const ChunkSpec& chunk : spec->chunks)
            if (Tag(chunk.tag) == chunkTag) return &chunk;
    }
    return nullptr;
}

bool IsWidgetClass(uint32_t tag) { return FindClass(tag) != nullptr; }

std::vector<uint32_t> WidgetClasses() {
    std::vector<uint32_t> tags;
    for (const ClassSpec& spec : Classes()) tags.push_back(Tag(spec.tag));
    return tags;
}

std::vector<const ChunkSpec*> ChunksOf(uint32_t classTag) {
    std::vector<const ChunkSpec*> chunks;
    for (const ClassSpec* spec = FindClass(classTag); spec; spec = BaseOf(*spec)) {
        // Keeps a chunk only if FindChunk, starting from the asked class, arrives at this very
        // element; a base's chunk hidden by a nearer one of the same tag yields another address
        // and is left out. Comparing addresses requires looping by reference, not over copies.
        for (const ChunkSpec& chunk : spec->chunks)
            if (FindChunk(classTag, Tag(chunk.tag)) == &chunk) chunks.push_back(&chunk);
    }
    return chunks;
}

// A list of its own, not drawn from the table: 'tiwg', 'tbwg', 'mltb', 'stwg', 'rtwg', 'sbwg' and
// 'xnwg' have chunk tables yet give false here. Adding a class to the table does not change this
// answer.
bool FactoryMakes(uint32_t tag) {
    for (const char* code : {"wdgt", "bkdp", "cowg", "imwg", "mkwg", "txwg", "tewg", "rrwg", "fmwg", "shwg"})
        if (Tag(code) == tag) return true;
    return false;
}

}  // namespace zrf
