/*
 * Picks a locale name from the environment and, as a separate step, reduces such a name to a
 * language code that is looked up in kCodes.
 */
#include "framework/shell/InterfaceLanguage.h"

#include <cctype>
#include <cstdlib>

namespace {

struct LanguageCode {
    const char* code;
    int32_t index;
};

// In the order they are tested; the first equal one decides.
constexpr LanguageCode kCodes[] = {
    {"en", 0},  {"eng", 0}, {"fr", 1},  {"fre", 1}, {"fra", 1},      {"de", 2},      {"ger", 2},  {"deu", 2},
    {"it", 3},  {"ita", 3}, {"es", 4},  {"spa", 4}, {"nl", 5},       {"dut", 5},     {"nld", 5},  {"ru", 6},
    {"rus", 6}, {"ja", 9},  {"jpn", 9}, {"zh", 7},  {"zho", 7},      {"chi", 7},     {"zh-hans", 7}, {"zh-hant", 8},
};

// Takes a capital and three more letters: "Hant" passes, "TW" and "hant" do not.
bool IsScript(const std::string& part) {
    if (part.size() != 4 || !std::isupper(static_cast<unsigned char>(part[0]))) return false;
    for (char c : part) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

int32_t LanguageIndexOfLocale(const std::string& locale) {
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return -1;
    // language_Script_REGION names its script the way the language codes do: joined by '-'.
    const size_t first = name.find('_');
    if (first != std::string::npos) {
        const size_t second = name.find('_', first + 1);
        if (IsScript(name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1)))
            name[first] = '-';
    }
    // In "zh_Hant_TW" the first '_' is already '-', so the cut leaves "zh-Hant", lower-cased to
    // "zh-hant", index 8; "zh_TW" is cut to "zh", index 7.
    name = name.substr(0, name.find('_'));
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const LanguageCode& code : kCodes) {
        if (name == code.code) return code.index;
    }
    return -1;
}

// A variable that is set but empty counts as unset. With LANGUAGE as ":de" the first entry is
// empty, so the search goes on to LC_ALL.
std::string PreferredLocale() {
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        const std::string all(list);
        const std::string first = all.substr(0, all.find(':'));
        if (!first.empty()) return first;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value) return value;
    }
    return std::string();
}
