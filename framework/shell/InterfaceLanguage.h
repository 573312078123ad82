#pragma once
// The user's interface language from the locale environment.

#include <cstdint>
#include <string>

// The language index of a locale name ("de_CH.UTF-8", "zh_Hant_TW", "en"): the part
// before the first '_' (a script joined to the language by '-'), lower-cased, looked
// up among the known codes; -1 for "C", "POSIX", an empty name or an unknown language.
int32_t LanguageIndexOfLocale(const std::string& locale);

// The locale the user prefers for messages: the first entry of LANGUAGE, else the
// first of LC_ALL, LC_MESSAGES and LANG that is set; empty when none is.
std::string PreferredLocale();
