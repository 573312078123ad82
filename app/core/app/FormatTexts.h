#pragma once
// Texts that mark a file format (a swatch file's header line, the swatch list's version
// text) are translated with the rest of the string tables, yet a file written with the
// program in one language must open with it in every other. A writer puts down the
// loaded table's text; a reader takes the text of any table the program ships. A text
// of no table of ours stays foreign.

#include <cstdint>

#include "app/core/app/LanguageIds.h"
#include "framework/core/text/zCString.h"

// One id's texts: the loaded table's first field as it reads (a missing text included,
// so that what the writer put down without it still reads back), then each shipped
// table's where it is another.
class CFormatTexts {
public:
    // Reads the id's texts through the application object.
    void Read(uint32_t id);
    // Whether the text is one of them, unit for unit.
    bool Holds(const zCString& text) const;
    // The length of the longest of them that the text begins with and runs past; 0 when
    // there is none.
    int32_t PrefixOf(const zCString& text) const;

    uint32_t id = 0;
    // Whether every shipped table gave its text: only such a reading is kept for good,
    // since a table that could not be read now may be read the next time.
    bool whole = false;
    int32_t count = 0;
    zCString texts[kShippedTableCount + 1];

private:
    // Adds the text unless it is there already; false when it could not be kept.
    bool Keep(const zCString& text);
};

// The questions readers ask of the id's texts. The painting application reads each id's
// texts once for its loaded table and keeps them; without it they are read at each
// question.
bool IsFormatText(uint32_t id, const zCString& text);
int32_t FormatTextPrefix(uint32_t id, const zCString& text);
