#pragma once
// What the update server's text says about the server itself.

#include "framework/core/text/zCString.h"

// Whether the server ("host[:port]|path") is a name under the reserved top-level domain
// "invalid", which never exists: the placeholder the program ships with until a real
// server is named.
bool IsPlaceholderUpdateServer(const zCString& hostAndPath);

// The server's host, with its port when one is named: the text before the '|'.
zCString UpdateServerHost(const zCString& hostAndPath);
