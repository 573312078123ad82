// The texts of the pane scripts (resources/system/panes/*.zrs): a text widget that
// shows words names a string of the tables, so that it follows the interface language,
// and every string it names is in the English, French and German tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "tests/support/StreamBytes.h"

namespace {

// The literal texts that stay: the program's name, and the templates whose text each
// control or list replaces before it shows (the kit's controls, a menu's title, a popup
// item, the link the download pane fills in).
const std::set<std::string> kKeptLiterals = {
    "About Title",       // "Kelvran", the program's name in every language
    "Free Button Label", "Check Box Label", "Toggle Label", "Slider Label", "Dial Label",
    "Menu Title Label",  "Popup Item Label",
    "Download Link",     // the update page's address
};

bool HasLetter(const std::string& text) {
    for (unsigned char c : text)
        if (std::isalpha(c) || c >= 0x80) return true;
    return false;
}

bool LoadTable(const char* name, zCStringTable& table) {
    zCFile file;
    const std::string path = std::string(ZORVIK_RESOURCES_DIR) + "/" + name;
    return file.Open(TextPath(path.c_str()), zCFile::kReadOnly) == kSuccess && table.LoadFromStream(&file) == kSuccess;
}

TEST(PaneScriptTexts, EveryWordedTextComesFromTheStringTablesOfEveryLanguage) {
    const std::regex record(R"(^record\s+(\w+)\s+\d+\s+"([^"]*)\")");
    const std::regex literal(R"(^\s+text\s+"(.*)\"\s*$)");
    const std::regex named(R"(^\s+tex\+\s+(\S+)\s+(\d+))");
    zCStringTable tables[3];
    const char* names[] = {"system.zsf", "system_FR.zsf", "system_DE.zsf"};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(LoadTable(names[i], tables[i])) << names[i];

    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZORVIK_PANE_SCRIPTS_DIR)) {
        if (entry.path().extension() != ".zrs") continue;
        ++scripts;
        std::ifstream in(entry.path());
        std::string line, recordName;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string where = entry.path().filename().string() + ":" + std::to_string(number);
            std::smatch m;
            if (std::regex_search(line, m, record)) {
                recordName = m[2];
            } else if (std::regex_search(line, m, literal)) {
                if (HasLetter(m[1]) && !kKeptLiterals.count(recordName))
                    ADD_FAILURE() << where << " \"" << recordName << "\" shows the literal \"" << m[1] << "\"";
            } else if (std::regex_search(line, m, named)) {
                const auto id = static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 0));
                const int32_t field = std::stoi(m[2]);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NE(tables[i].GetStringField(id, field).ToUTF8().rfind("%%", 0), 0u)
                        << where << " names string " << m[1] << " field " << field << ", missing from " << names[i];
            }
        }
    }
    EXPECT_GT(scripts, 0);
}

}  // namespace
