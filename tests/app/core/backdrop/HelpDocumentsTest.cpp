// The help documents the backdrop opens tell the program as it is: where they name a
// menu or a setting, the words are the ones the menus and the string table show.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/core/backdrop/BackdropIds.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "tests/support/StreamBytes.h"

namespace helpdocuments {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The document with its line ends and runs of blanks made one blank: a phrase may
// wrap.
std::string Document(const char* name) {
    return std::regex_replace(ReadAll(std::string(ZORVIK_SOURCE_DIR) + "/resources/help/" + name),
                              std::regex(R"(\s+)"), " ");
}

bool LoadEnglish(zCStringTable& table) {
    zCFile file;
    const std::string path = std::string(ZORVIK_RESOURCES_DIR) + "/system.zsf";
    return file.Open(TextPath(path.c_str()), zCFile::kReadOnly) == kSuccess && table.LoadFromStream(&file) == kSuccess;
}

// A menu's shown name: its string's text before the '>' that names its list.
std::string MenuName(const zCStringTable& table, uint32_t id) {
    const std::string text = table.GetString(id).ToUTF8();
    return text.substr(0, text.find('>'));
}

// The menu path of the menu bar's list named `name`: the menu that holds it, then its
// own name, as "Help > Language".
std::string MenuPath(const zCStringTable& table, const std::string& name) {
    const std::string script = ReadAll(std::string(ZORVIK_SOURCE_DIR) + "/resources/system/panes/menubar.zrs");
    std::smatch m;
    if (!std::regex_search(script, m, std::regex("record txlt (\\d+) \"" + name + "\""))) return "";
    const std::string id = m[1];
    // The list whose entries name it.
    const std::regex holder(R"(record txlt (\d+) "[^"]*"\n((?:  entry [^\n]*\n)*))");
    for (std::sregex_iterator it(script.begin(), script.end(), holder), end; it != end; ++it) {
        if ((*it)[2].str().find("  entry " + id + " ") == std::string::npos) continue;
        return MenuName(table, static_cast<uint32_t>(std::stoul((*it)[1]))) + " > " +
               MenuName(table, static_cast<uint32_t>(std::stoul(id)));
    }
    return "";
}

TEST(HelpDocuments, TheLanguageIsChosenFromTheMenuThatHoldsIt) {
    zCStringTable table;
    ASSERT_TRUE(LoadEnglish(table));
    const std::string path = MenuPath(table, "LanguageMenu");
    ASSERT_FALSE(path.empty());
    EXPECT_NE(Document("Getting Started.txt").find("chosen in " + path), std::string::npos) << path;
}

TEST(HelpDocuments, TheUpAndDownKeysAreTheSettingTheyStep) {
    zCStringTable table;
    ASSERT_TRUE(LoadEnglish(table));
    const std::string setting = table.GetString(kKeyStepPropertyId).ToUTF8();
    const std::string help = Document("Kelvran Help.txt");
    const size_t keys = help.find("Up, Down ");
    ASSERT_NE(keys, std::string::npos);
    const std::string told = "Up, Down the tool's " + setting + ";";
    EXPECT_EQ(help.compare(keys, told.size(), told), 0) << help.substr(keys, 60);
}

}  // namespace helpdocuments
