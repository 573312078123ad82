// The update server the program ships with names a host that cannot exist.

#include <gtest/gtest.h>

#include "app/core/update/UpdateServer.h"

TEST(UpdateServer, ANameUnderTheReservedInvalidDomainIsThePlaceholder) {
    struct Row {
        const char* server;
        bool placeholder;
    } rows[] = {
        {"updates.kelvran.invalid|/KVU/news_v5.php?", true},
        {"Updates.Kelvran.INVALID.:8080|/KVU/news_v5.php?", true},
        {"invalid|/", true},
        {"127.0.0.1:8080|/KVU/news_v5.php?", false},
        {"invalid.example.com|/", false},
        {"updates.kelvran.example|/invalid", false},
        {"", false},
    };
    for (const Row& row : rows) EXPECT_EQ(IsPlaceholderUpdateServer(zCString(row.server)), row.placeholder) << row.server;
}

// What the log names: the host, not the request path after it.
TEST(UpdateServer, TheHostIsTheTextBeforeThePath) {
    const struct {
        const char* server;
        const char* host;
    } rows[] = {
        {"updates.kelvran.invalid|/KVU/news_v5.php?", "updates.kelvran.invalid"},
        {"127.0.0.1:8080|/KVU/news_v5.php?", "127.0.0.1:8080"},
        {"updates.kelvran.example", "updates.kelvran.example"},
        {"", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(UpdateServerHost(zCString(row.server)).ToUTF8(), row.host) << row.server;
}
