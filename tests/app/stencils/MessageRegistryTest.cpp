// The registry of every message id of the program: each library's table under the
// library that owns it, walked here, in the tests of a library that sees them all. An id
// or a name given twice would reach the wrong handler or hide one of two meanings; an id
// that the code declares or writes out but no table lists has no owner to look up.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/BackdropMessages.h"
#include "app/core/menu/COSMenuManager.h"
#include "app/core/sound/CPGXSound.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/layers/LayerPaneMessages.h"
#include "app/panes/reference/CKV2Reference.h"
#include "app/stencils/StencilMessages.h"
#include "app/tools/ToolMessages.h"
#include "framework/shell/ShellMessages.h"

namespace messageregistry {

struct Owner {
    const char* owner;
    std::span<const MsgInfo> rows;
};

// Every table, under the part of the program that declares its ids. A new table joins
// here.
const Owner kRegistry[] = {
    {"paint", kPaintMessages},
    {"tools", kToolMessages},
    {"shell", kShellMessages},
    {"core", kCoreMessages},
    {"core: main backdrop", kBackdropMessages},
    {"core: sounds", kSoundMessages},
    {"core: menus", kMenuMessages},
    {"panes", kPaneMessages},
    {"panes: layer panes", kLayerPaneMessages},
    {"panes: colour pickers", kColourPickerMessages},
    {"panes: reference pane", kReferencePaneMessages},
    {"stencils", kStencilMessages},
};

// The one id two declarations share on purpose: the backbone's form of the layer paper
// message and the form the backbone hands on to the layer, which carry different records.
const std::set<std::string> kSecondForms = {"kMsgPaperSettings"};

std::string Hex(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}

std::string Where(const Owner& owner, const MsgInfo& row) {
    return std::string(owner.owner) + " " + row.name + " " + Hex(row.id);
}

// The registry's rows by id.
std::map<uint32_t, const MsgInfo*> RowsById() {
    std::map<uint32_t, const MsgInfo*> rows;
    for (const Owner& owner : kRegistry)
        for (const MsgInfo& row : owner.rows) rows.emplace(row.id, &row);
    return rows;
}

// The program's sources, path and text.
std::vector<std::pair<std::string, std::string>> Sources() {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* folder : {"app", "framework"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(ZORVIK_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            files.emplace_back(fs::relative(entry.path(), ZORVIK_SOURCE_DIR).string(), text.str());
        }
    }
    return files;
}

struct Declaration {
    std::string name;
    std::string file;
};

// Every message constant the sources declare with its id written out, by id; and every
// declaration that only repeats another's id.
void Declarations(std::map<uint32_t, std::vector<Declaration>>* byId, std::vector<Declaration>* repeats) {
    const std::regex declared(R"((kMsg\w+)\s*(?:\{\s*|=\s*)(0x[0-9A-Fa-f]{8})u?\s*[};])");
    const std::regex repeated(R"(MsgId<[^;]*>\s*(kMsg\w+)\s*\{\s*kMsg\w+\.id\s*\})");
    for (const auto& [file, text] : Sources()) {
        for (std::sregex_iterator it(text.begin(), text.end(), declared), end; it != end; ++it)
            (*byId)[static_cast<uint32_t>(std::stoul((*it)[2].str(), nullptr, 16))].push_back({(*it)[1].str(), file});
        for (std::sregex_iterator it(text.begin(), text.end(), repeated), end; it != end; ++it)
            repeats->push_back({(*it)[1].str(), file});
    }
}

TEST(MessageRegistry, EveryIdAndEveryNameIsGivenOnce) {
    std::map<uint32_t, std::string> ids;
    std::map<std::string, std::string> names;
    for (const Owner& owner : kRegistry) {
        for (const MsgInfo& row : owner.rows) {
            const std::string where = Where(owner, row);
            const auto [byId, newId] = ids.emplace(row.id, where);
            EXPECT_TRUE(newId) << where << " repeats " << byId->second;
            const auto [byName, newName] = names.emplace(row.name, where);
            EXPECT_TRUE(newName) << where << " repeats " << byName->second;
        }
    }
}

TEST(MessageRegistry, EveryDeclaredIdIsRegisteredUnderItsOneName) {
    std::map<uint32_t, std::vector<Declaration>> byId;
    std::vector<Declaration> repeats;
    Declarations(&byId, &repeats);
    ASSERT_FALSE(byId.empty()) << "no sources under " << ZORVIK_SOURCE_DIR;
    const std::map<uint32_t, const MsgInfo*> rows = RowsById();
    for (const auto& [id, declarations] : byId) {
        const auto row = rows.find(id);
        for (const Declaration& declaration : declarations) {
            if (kSecondForms.count(declaration.name)) continue;
            ASSERT_NE(row, rows.end()) << declaration.name << " " << Hex(id) << " (" << declaration.file << ")";
            EXPECT_EQ(declaration.name, row->second->name) << Hex(id) << " (" << declaration.file << ")";
        }
    }
    for (const Declaration& repeat : repeats)
        ADD_FAILURE() << repeat.name << " (" << repeat.file << ") is a second name of another message";
}

TEST(MessageRegistry, EveryIdWrittenOutInTheProgramIsRegistered) {
    // The application's message ranges (0xFF0000xx, 0xFF0010xx, 0xFF0F00xx); the colour
    // mask 0xFF000000 is no message.
    const std::regex written(R"(\b0x[Ff][Ff]0(?:000|010|[Ff]00)[0-9A-Fa-f]{2}\b)");
    const std::map<uint32_t, const MsgInfo*> rows = RowsById();
    for (const auto& [file, text] : Sources()) {
        if (file.rfind("app/", 0) != 0) continue;
        for (std::sregex_iterator it(text.begin(), text.end(), written), end; it != end; ++it) {
            const uint32_t id = static_cast<uint32_t>(std::stoul(it->str(), nullptr, 16));
            if (id == 0xFF000000u) continue;
            EXPECT_TRUE(rows.count(id)) << Hex(id) << " in " << file;
        }
    }
}

}  // namespace messageregistry
