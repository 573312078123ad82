#pragma once
// The texts of the online update as the shipped English table has them
// (resources/strings/system.zss), for the tests' string table: id 3,000,000,000 + n.

#include <cstdint>

#include "app/update/CKVUHTTPSession.h"
#include "framework/core/text/zCStringTable.h"

struct UpdateTextRow {
    uint32_t n;
    const char16_t* text;
};

inline constexpr UpdateTextRow kUpdateTexts[] = {
    {37, u"ENGLISH|English"},
    {60, u"updates.kelvran.invalid|/KVU/news_v5.php?"},
    {474, u"The update will be installed when you quit."},
    {475, u"The update server could not be found."},
    {476, u"Could not connect to the update server."},
    {477, u"Receiving the answer\u2026"},
    {478, u"Connecting to the update server\u2026"},
    {481, u"More about this update is on the web.|https://kelvran.invalid/update"},
    {483, u"Download complete."},
    {484, u"The server gave no reason."},
    {485, u"The update server refused the request:"},
    {486, u"Please try again later."},
    {487, u"The update server's answer could not be read:"},
    {488, u"Please try again later, or write to us:"},
    {489, u"Starting the download\u2026"},
    {490, u"Mail support@kelvran.example"},
    {491, u"The update transfer is in an unknown state."},
    {492, u"The answer was ignored."},
    {494, u"The update server's answer could not be trusted, so it was not used. Please try again later."},
};

inline void AddUpdateTexts(zCStringTable& table) {
    // The fixture's strings: a table short of them shows in what the tests compare.
    for (const UpdateTextRow& row : kUpdateTexts) (void)table.AddString(UpdateTextId(row.n), zCString(row.text), zCString());
}
