// The interface language: the language file beside the preferences chooses the string
// table, and a provider file rewrites the built-in addresses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "framework/core/text/CTextList.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/host/dialogs.h"
#include "tests/support/StartupFixture.h"

namespace languagechoice {

// The file as UTF-16 little-endian with a byte-order mark.
void WriteUtf16(const std::string& path, const std::u16string& text) {
    // Binary mode keeps the bytes as given. A text stream on Windows would put a 0x0D before each
    // 0x0A byte and shift every unit after it.
    std::ofstream out(path, std::ios::binary);
    out.put(char(0xFF));
    out.put(char(0xFE));
    for (char16_t unit : text) {
        // Low byte first: 'G', 0x0047, is written as 47 00.
        out.put(static_cast<char>(unit & 0xFF));
        out.put(static_cast<char>(unit >> 8));
    }
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A provider table with the given key lines: u32 id, u32 0, key line, text line.
void WriteProvider(const std::string& path, const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
    std::ofstream out(path, std::ios::binary);
    uint32_t id = 1;
    const auto units = [&](const std::u16string& text) {
        // Each line ends with a line feed and then a carriage return, both as 16-bit units. The
        // key OEM_SupportPage, 15 units long, so takes 17 units or 34 bytes.
        for (char16_t unit : text + u"\n\r") {
            out.put(static_cast<char>(unit & 0xFF));
            out.put(static_cast<char>(unit >> 8));
        }
    };
    for (const auto& [key, text] : entries) {
        // Ids count up from 1 in the order of the entries. The two words are 8 bytes in front of
        // the key line.
        const uint32_t words[2] = {id++, 0};
        out.write(reinterpret_cast<const char*>(words), sizeof words);
        units(key);
        units(text);
    }
}

}  // namespace languagechoice

using startuptest::StartupTest;

TEST_F(StartupTest, TheLanguageFileChoosesTheStringTable) {
    struct Row {
        const char* name;
        bool folder;               // the application folder exists
        const char16_t* file;      // the language file's text, or none
        int32_t systemLanguage;
        const char* table;
        // A null leaves the file unchecked, while an empty text demands that no file, or an empty
        // one, is there.
        const char* written;       // what the file holds afterwards ("" none)
        const char* dialogs;       // the language of the toolkit's words in the file dialogs
    } rows[] = {
        {"Italian and no file", true, nullptr, 3, "system.zsf", "", "en"},
        {"German with blanks", true, u" GERMAN \n\r", 0, "system_DE.zsf", nullptr, "de"},
        {"lower case matches nothing", true, u"german", 0, "system.zsf", nullptr, "en"},
        {"French", true, u"FRENCH\n\r", 0, "system_FR.zsf", nullptr, "fr"},
        {"Dutch has no table of its own", true, u"DUTCH", 0, "system.zsf", nullptr, "en"},
        {"no application folder", false, nullptr, 2, "system.zsf", "", "en"},
        {"English and no file", true, nullptr, 0, "system.zsf", "\xFF\xFE" "E\0N\0G\0L\0I\0S\0H\0\n\0\r\0", "en"},
        {"German and no file", true, nullptr, 2, "system_DE.zsf", nullptr, "de"},
    };
    const std::string file = AppFolder() + "/Language.txt";
    for (const Row& row : rows) {
        // Removes what the row before left, including a language file the application wrote by
        // itself, which would otherwise be read as this row's choice.
        std::filesystem::remove_all(config.Path() + "/Tessivar");
        if (row.folder) std::filesystem::create_directories(AppFolder());
        if (row.file) languagechoice::WriteUtf16(file, row.file);
        app.systemLanguage = row.systemLanguage;
        // Goes back to the base name, so that a table chosen in the row before cannot decide this
        // one.
        app.SetSystemStringFileName(zCString(u"system.zsf"));
        ASSERT_EQ(app.LoadSystemResources(), kSuccess) << row.name;
        EXPECT_EQ(app.ChosenStringFile().ToUTF8(), row.table) << row.name;
        EXPECT_EQ(host::DialogLanguage(), row.dialogs) << row.name;
        if (row.written) {
            // The expected bytes contain zeros, so the length is given by hand: 2 for the mark, 14
            // for ENGLISH and 4 for the line end make 20. strlen stops at the first zero and
            // serves only to tell the empty text from the full one.
            const std::string expected(row.written, std::strlen(row.written) ? 20 : 0);
            EXPECT_EQ(std::filesystem::exists(file) ? languagechoice::ReadBytes(file) : "", expected) << row.name;
        }
    }
}

// A language file written by hand in a text editor: UTF-8, with or without its mark.
TEST_F(StartupTest, ALanguageFileWithoutAUtf16MarkIsReadAsUtf8) {
    using namespace std::string_literals;
    struct Row {
        const char* name;
        // Held as a string with its own length, because the UTF-16 row contains zeros. Built from
        // a plain literal it would end after the two mark bytes.
        std::string bytes;
        const char* table;
    } rows[] = {
        {"one plain line", "FRENCH\n", "system_FR.zsf"},
        {"no line end", "GERMAN", "system_DE.zsf"},
        {"CR LF and blanks", "  FRENCH \t\r\n", "system_FR.zsf"},
        {"UTF-8 mark", "\xEF\xBB\xBFGERMAN\n", "system_DE.zsf"},
        {"only the first line counts", "ENGLISH\nFRENCH\n", "system.zsf"},
        {"lower case matches nothing", "french\n", "system.zsf"},
        {"not UTF-8", "FRENCH\xFF\n", "system.zsf"},
        {"empty", "", "system.zsf"},
        {"UTF-16 big-endian with its mark", "\xFE\xFF\0F\0R\0E\0N\0C\0H"s, "system_FR.zsf"},
    };
    const std::string file = AppFolder() + "/Language.txt";
    std::filesystem::create_directories(AppFolder());
    for (const Row& row : rows) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the application reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << row.bytes;
        app.SetSystemStringFileName(zCString(u"system.zsf"));
        ASSERT_EQ(app.LoadSystemResources(), kSuccess) << row.name;
        EXPECT_EQ(app.ChosenStringFile().ToUTF8(), row.table) << row.name;
        // The user's file is read, never rewritten.
        EXPECT_EQ(languagechoice::ReadBytes(file), row.bytes) << row.name;
    }
}

// Each item of Help > Language, chosen, makes the next start read a string table of its
// own, and every table the program ships has its item: no item falls back to another
// language's texts. The tables are those the build puts beside the program, so that one
// added later asks for its item.
TEST_F(StartupTest, TheLanguageMenuOffersEveryShippedTableAndNothingElse) {
    namespace fs = std::filesystem;
    // The whole name has to match: system.zsf and system_DE.zsf do, provider.zsf and a lower-case
    // suffix do not.
    const std::regex table("system(_[A-Z]+)?\\.zsf");
    std::set<std::string> shipped;
    for (const auto& entry : fs::directory_iterator(ZORVIK_RESOURCES_DIR)) {
        const std::string name = entry.path().filename().string();
        if (!std::regex_match(name, table)) continue;
        shipped.insert(name);
        // Tables already in the test's resource folder are kept. The others have to be copied
        // there, or their menu items would fall back to the English table.
        fs::copy_file(entry.path(), resources + "/" + name, fs::copy_options::skip_existing);
    }
    ASSERT_FALSE(shipped.empty());
    ASSERT_EQ(Start(), kSuccess);
    // The menu bar's Help > Language.
    constexpr uint32_t kLanguageMenu = 54200;
    // The caller owns the list that CreateFromRes returns.
    std::unique_ptr<CTextList> menu(CTextList::CreateFromRes(kLanguageMenu, nullptr, nullptr));
    ASSERT_NE(menu, nullptr);

    std::multiset<std::string> chosen;
    for (int32_t i = 0; i < menu->ids.size; ++i) {
        const uint32_t item = menu->ids.data[i];
        const std::string shown = app.GetStringTable()->GetStringField(item, 0).ToUTF8();
        // Choosing an item and then loading the resources again stands for the next start: the
        // load picks the table from the stored choice.
        ASSERT_EQ(Backdrop()->SetLanguage(item), kSuccess) << shown;
        app.SetSystemStringFileName(zCString(u"system.zsf"));
        ASSERT_EQ(app.LoadSystemResources(), kSuccess) << shown;
        const std::string file = app.ChosenStringFile().ToUTF8();
        // Checked before the insert, so the message names the later of two items that share a
        // table. An item whose table is missing is caught here too, once system.zsf has been
        // counted for another item.
        EXPECT_EQ(chosen.count(file), 0u) << shown << " reads " << file << ", as an earlier item does";
        chosen.insert(file);
    }
    // Equality works both ways: a shipped table without an item fails, and so does an item that
    // leads to a table not shipped.
    EXPECT_EQ(std::set<std::string>(chosen.begin(), chosen.end()), shipped);
}

TEST_F(StartupTest, ALanguageTableThatIsMissingFallsBackToTheEnglishOne) {
    std::filesystem::create_directories(AppFolder());
    languagechoice::WriteUtf16(AppFolder() + "/Language.txt", u"FRENCH");
    std::filesystem::remove(resources + "/system_FR.zsf");
    ASSERT_EQ(app.LoadSystemResources(), kSuccess);
    EXPECT_EQ(app.ChosenStringFile().ToUTF8(), "system.zsf");
    // The dialogs follow the table that was loaded, not the language the file names, so the two
    // never differ on screen.
    EXPECT_EQ(host::DialogLanguage(), "en");
}

TEST_F(StartupTest, TheLoadedTableNamesTheLanguageAndCarriesTheVersion) {
    std::filesystem::create_directories(AppFolder());
    languagechoice::WriteUtf16(AppFolder() + "/Language.txt", u"GERMAN");
    ASSERT_EQ(Start(), kSuccess);
    EXPECT_EQ(app.languageId, 0xB2D05E28u);
    // Reads a text out of the table, which proves that the German contents were loaded and not
    // just the file name chosen.
    EXPECT_EQ(app.GetStringTable()->GetStringField(0xB2D05E06, 0).ToUTF8(), "Unbenannt");
    // Only the presence of the entry is checked, so its text can change without touching this
    // test.
    EXPECT_GE(app.GetStringTable()->IndexOfId(0xB2D06001), 0);
}

TEST_F(StartupTest, AProviderFileRewritesTheAddresses) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::u16string, std::u16string>> entries;
        // Without an e-mail key the built-in address stays, even where the page beside it is
        // replaced.
        const char* email;     // what stands in 0xB2D05F11
        const char* homePage;  // what stands in 0xB2D05F2D
    } rows[] = {
        {"no e-mail key", {{u"OEM_SupportPage", u"https://help.example/"}}, "Contact support@kelvran.example",
         "Visit https://help.example/ or write to support@kelvran.example."},
        {"both keys",
         {{u"OEM_SupportEmail", u"help@other.example"}, {u"OEM_SupportPage", u"https://help.example/"}},
         "Contact help@other.example", "Visit https://help.example/ or write to help@other.example."},
    };
    for (const Row& row : rows) {
        languagechoice::WriteProvider(resources + "/provider.zsf", row.entries);
        // Loading again brings back the built-in texts before the provider file is applied.
        // Otherwise the second row would work on texts the first had already rewritten.
        ASSERT_EQ(app.LoadSystemResources(), kSuccess);
        app.ApplyProviderStrings();
        EXPECT_EQ(app.GetStringTable()->GetStringField(0xB2D05F11, 0).ToUTF8(), row.email) << row.name;
        EXPECT_EQ(app.GetStringTable()->GetStringField(0xB2D05F2D, 0).ToUTF8(), row.homePage) << row.name;
    }
}

TEST_F(StartupTest, AnErrorWithoutATitleShowsNothing) {
    ASSERT_EQ(app.LoadSystemResources(), kSuccess);
    // The result is success whether or not anything is shown, so only the list of alerts tells the
    // two cases apart.
    EXPECT_EQ(kSuccess, app.ReportError(77, zCString("nothing")));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(kSuccess, app.ReportError(24, zCString("Error creating the Backdrop.")));
    // Has to stop the test on failure, since the next line reads the first alert.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown[0].text.find("Error creating the Backdrop."), std::string::npos);
}
