/*
 * Takes the host out of a "host[:port]|path" text, to test it for the reserved domain or to pass
 * it on with its port.
 */
#include "app/core/update/UpdateServer.h"

#include <cctype>
#include <string>
#include <string_view>

#include "framework/core/text/zCStringTable.h"

bool IsPlaceholderUpdateServer(const zCString& hostAndPath) {
    std::string host = hostAndPath.ToUTF8();
    // Without a '|', find gives npos and substr keeps the whole text.
    host = host.substr(0, host.find('|'));
    host = host.substr(0, host.find(':'));
    // A name may end in the root's dot: "Update.Invalid.:80|x" is compared as "update.invalid".
    if (!host.empty() && host.back() == '.') host.pop_back();
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    constexpr std::string_view kReserved = ".invalid";
    // The suffix's own dot keeps "notinvalid" from matching.
    return host == "invalid" || (host.size() > kReserved.size() && host.ends_with(kReserved));
}

zCString UpdateServerHost(const zCString& hostAndPath) {
    zCString host;
    return GetTextField(hostAndPath, 0, &host) ? host : zCString();
}
