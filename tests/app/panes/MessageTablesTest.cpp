// Every message table of the application, walked together in the tests of the highest
// library that has one: an id or a name given twice would reach the wrong handler or
// hide one of two meanings.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <span>
#include <string>

#include "app/core/CoreMessages.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneMessages.h"
#include "app/tools/ToolMessages.h"
#include "framework/shell/ShellMessages.h"

namespace {

struct Table {
    const char* library;
    std::span<const MsgInfo> rows;
};

// Each library's table joins this list when the library comes.
const Table kTables[] = {
    {"paint", kPaintMessages},
    {"tools", kToolMessages},
    {"shell", kShellMessages},
    {"core", kCoreMessages},
    {"panes", kPaneMessages},
};

std::string Where(const Table& table, const MsgInfo& row) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", row.id);
    return std::string(table.library) + " " + row.name + " " + id;
}

TEST(MessageTables, EveryIdAndEveryNameIsGivenOnce) {
    std::map<uint32_t, std::string> ids;
    std::map<std::string, std::string> names;
    for (const Table& table : kTables) {
        for (const MsgInfo& row : table.rows) {
            const std::string where = Where(table, row);
            const auto [byId, newId] = ids.emplace(row.id, where);
            EXPECT_TRUE(newId) << where << " repeats " << byId->second;
            const auto [byName, newName] = names.emplace(row.name, where);
            EXPECT_TRUE(newName) << where << " repeats " << byName->second;
        }
    }
}

}  // namespace
