#pragma once
// The interface languages as the string tables name them: one string id each, in this
// order, the loaded table's own name first, then the nine languages from English's on.

#include <cstdint>

enum : uint32_t {
    kLanguageNameId = 0xB2D05E25,
    kLanguageEnglish,
    kLanguageFrench,
    kLanguageGerman,
    kLanguageDutch,
    kLanguageItalian,
    kLanguageSpanish,
    kLanguageJapanese,
    kLanguageRussian,
    kLanguageChinese,
    kLanguageIdEnd,  // past the last: the languages run from kFirstLanguageId up to here
    kFirstLanguageId = kLanguageEnglish,
};

// The string table of each language the program ships, English's first; a language
// without a table of its own reads English's.
constexpr int32_t kShippedTableCount = 3;
inline constexpr const char16_t* kShippedStringTables[kShippedTableCount] = {u"system.zsf", u"system_FR.zsf",
                                                                             u"system_DE.zsf"};
constexpr const char16_t* StringTableOfLanguage(uint32_t languageId) {
    return languageId == kLanguageFrench   ? kShippedStringTables[1]
           : languageId == kLanguageGerman ? kShippedStringTables[2]
                                           : kShippedStringTables[0];
}

// The id of the interface language (English's when there is no application).
uint32_t InterfaceLanguageId();
