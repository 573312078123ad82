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

// The id of the interface language (English's when there is no application).
uint32_t InterfaceLanguageId();
