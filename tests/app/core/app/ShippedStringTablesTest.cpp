// The string tables the build packs from resources/strings: what the start-up and the
// language choice rely on holds in every language.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "tests/support/StreamBytes.h"

namespace shippedtables {

const char* const kTables[] = {"system.zsf", "system_FR.zsf", "system_DE.zsf"};

bool Load(const std::string& name, zCStringTable& table, int32_t keepKeys = 0) {
    zCFile file;
    const std::string path = std::string(ZORVIK_RESOURCES_DIR) + "/" + name;
    if (file.Open(TextPath(path.c_str()), zCFile::kReadOnly) != kSuccess)
        return false;
    table.keepKeys = keepKeys;
    return table.LoadFromStream(&file) == kSuccess;
}

std::string Field(const zCStringTable& table, uint32_t id, int32_t n = 0) {
    return table.GetStringField(id, n).ToUTF8();
}

}  // namespace shippedtables

TEST(ShippedStringTablesTest, TheFolderNameIsTheSameInEveryLanguage) {
    std::string first;
    for (const char* name : shippedtables::kTables) {
        zCStringTable table;
        ASSERT_TRUE(shippedtables::Load(name, table)) << name;
        const std::string folder = shippedtables::Field(table, 0xB2D05E01);
        EXPECT_NE(folder.rfind("%%", 0), 0u) << name;
        EXPECT_NE(folder, "Kelvran");
        EXPECT_NE(folder, "Pigmorra");
        if (first.empty()) first = folder;
        EXPECT_EQ(folder, first) << name;
    }
}

TEST(ShippedStringTablesTest, EachTableNamesItsOwnLanguageWithTheWordTheLanguageFileHolds) {
    const char* const own[] = {"ENGLISH", "FRENCH", "GERMAN"};
    const char* const words[] = {"ENGLISH", "FRENCH",  "GERMAN",  "DUTCH",  "ITALIAN",
                                 "SPANISH", "JAPANESE", "RUSSIAN", "CHINESE"};
    for (int t = 0; t < 3; ++t) {
        zCStringTable table;
        ASSERT_TRUE(shippedtables::Load(shippedtables::kTables[t], table));
        EXPECT_EQ(shippedtables::Field(table, 0xB2D05E25), own[t]);
        for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(shippedtables::Field(table, 0xB2D05E26 + i), words[i]);
    }
}

// The dial of the pen pressure a mouse paints with and the tool picker's size readout
// are two settings: the dial's label is no word the size prompt's title uses, so 23 % on
// the one beside 50 % on the other reads as two things.
TEST(ShippedStringTablesTest, ThePressureDialIsNotNamedAfterTheToolSize) {
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    for (const char* name : shippedtables::kTables) {
        zCStringTable table;
        ASSERT_TRUE(shippedtables::Load(name, table)) << name;
        const std::string dial = lower(shippedtables::Field(table, 0xB2D05E9A));
        const std::string sizeTitle = lower(shippedtables::Field(table, 0xB2D05EAF));
        ASSERT_FALSE(dial.empty()) << name;
        EXPECT_EQ(sizeTitle.find(dial), std::string::npos) << name << ": " << dial << " / " << sizeTitle;
    }
}

// The tracing image goes by one name in each language, in the menus, the panes and
// the alerts alike (in French "calque" is the layer: no "image de calque").
TEST(ShippedStringTablesTest, TheTracingImageHasOneNameInEachLanguage) {
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    zCStringTable english;
    ASSERT_TRUE(shippedtables::Load("system.zsf", english));
    const struct {
        const char* table;
        const char* name;
    } rows[] = {{"system.zsf", "tracing image"}, {"system_FR.zsf", "image de traçage"}, {"system_DE.zsf", "pausbild"}};
    for (const auto& row : rows) {
        zCStringTable table;
        ASSERT_TRUE(shippedtables::Load(row.table, table)) << row.table;
        int32_t named = 0;
        for (int32_t i = 0; i < english.ids.size; ++i) {
            const uint32_t id = english.ids.data[i];
            // "|" parts a text into fields: the name may run across two lines of a label.
            std::string source = lower(english.GetString(id).ToUTF8());
            std::replace(source.begin(), source.end(), '|', ' ');
            if (source.find("tracing image") == std::string::npos) continue;
            std::string text = lower(table.GetString(id).ToUTF8());
            std::replace(text.begin(), text.end(), '|', ' ');
            EXPECT_NE(text.find(row.name), std::string::npos) << row.table << " " << std::hex << id << ": " << text;
            ++named;
        }
        EXPECT_GE(named, 8) << row.table;
    }
}

// Memory that runs out is told in one wording in each language: the alert's title for
// it, the reason a file could not be opened or saved, and every text naming it.
TEST(ShippedStringTablesTest, MemoryThatRunsOutIsToldInOneWordingInEachLanguage) {
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    zCStringTable english;
    ASSERT_TRUE(shippedtables::Load("system.zsf", english));
    const struct {
        const char* table;
        const char* words;
    } rows[] = {{"system.zsf", "there is not enough memory"},
                {"system_FR.zsf", "la mémoire ne suffit pas"},
                {"system_DE.zsf", "der speicher reicht"}};
    for (const auto& row : rows) {
        zCStringTable table;
        ASSERT_TRUE(shippedtables::Load(row.table, table)) << row.table;
        int32_t told = 0;
        for (int32_t i = 0; i < english.ids.size; ++i) {
            const uint32_t id = english.ids.data[i];
            if (lower(english.GetString(id).ToUTF8()).find("memory") == std::string::npos) continue;
            const std::string text = lower(table.GetString(id).ToUTF8());
            EXPECT_NE(text.find(row.words), std::string::npos) << row.table << " " << std::hex << id << ": " << text;
            ++told;
        }
        // The title (110005), the reason (0xB2D06149) and the texts naming what it lacked for.
        EXPECT_GE(told, 6) << row.table;
    }
}

TEST(ShippedStringTablesTest, EveryTableHoldsTheSameIds) {
    zCStringTable english;
    ASSERT_TRUE(shippedtables::Load("system.zsf", english));
    for (uint32_t code = 0; code <= 31; ++code) EXPECT_GE(english.IndexOfId(110000 + code), 0) << code;
    for (uint32_t id : {0xB2D05F9Cu, 0xB2D05E06u, 0xB2D05E14u, 0xB2D05F29u, 0xB2D05E3Au, 0xB2D05F14u, 0xB2D05E3Cu,
                        0xB2D05F32u, 0xB2D05F12u})
        EXPECT_GE(english.IndexOfId(id), 0) << std::hex << id;
    for (const char* name : {"system_FR.zsf", "system_DE.zsf"}) {
        zCStringTable other;
        ASSERT_TRUE(shippedtables::Load(name, other));
        ASSERT_EQ(other.ids.size, english.ids.size) << name;
        for (int32_t i = 0; i < english.ids.size; ++i) EXPECT_GE(other.IndexOfId(english.ids.data[i]), 0) << name;
    }
}

TEST(ShippedStringTablesTest, TheVersionTableCarriesItsThreeKeys) {
    zCStringTable version;
    ASSERT_TRUE(shippedtables::Load("version.zsf", version, 1));
    EXPECT_EQ(version.GetStringFieldByKey(zCString("PGX_InternalBuildString"), 0).ToUTF8(), "FULL");
    const std::string number = version.GetStringByKey(zCString("KV2_Version")).ToUTF8();
    EXPECT_EQ(version.GetStringFieldByKey(zCString("PGX_InternalBuildString"), 1).ToUTF8(), number);
    EXPECT_EQ(number.find('.') != std::string::npos, true);
    EXPECT_EQ(version.GetStringByKey(zCString("PGX_Application")).ToUTF8(), "Kelvran");
}
