#pragma once
// What the update server's text says about the server itself.

#include "framework/core/text/zCString.h"

// Whether the server ("host[:port]|path") is a name under the reserved top-level domain
// "invalid", which never exists: the placeholder the program ships with until a real
// server is named.
bool IsPlaceholderUpdateServer(const zCString& hostAndPath);
