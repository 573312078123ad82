#pragma once
// Texts of the update requests the backbone and the transfer manager both build.

#include "framework/core/text/zCString.h"

// What this program is, as the update queries name it: the build type and the platform.
inline constexpr char16_t kUpdatePlatform[] = u"Linux";

// The value as it goes into a request's parameters: its UTF-8 bytes, letters, digits
// and "-._~" kept, every other byte as '%' and two upper-case hexadecimal digits.
zCString PercentEncodeQueryValue(const zCString& value);
