#pragma once
// One preference of the preferences file: its chunk tag, how a chunk of it is applied,
// how its chunks are written, and what a start without the chunk keeps. The file is
// written in the order of the rows; a read applies the first row of the chunk's tag.

#include <bit>
#include <cstdint>
#include <optional>

#include "framework/core/base/zResult.h"

class CPGXBackdrop;
class zCStream;

// What a preference's chunk holds.
enum class PreferencePayload : uint8_t { kWord, kFloat, kText, kToolSettings };

struct PreferenceRow {
    uint32_t tag;
    PreferencePayload payload;
    // The payload's 32 bits a start without the chunk writes back; none where the value
    // is the layout's, a list's or another owner's.
    std::optional<uint32_t> fallback;
    // Applies one chunk of the tag; the view holds its payload. A payload that cannot
    // be read is not applied.
    void (*read)(CPGXBackdrop& backdrop, zCStream* payload, uint32_t tag);
    // Writes the tag's chunks (none, one or several); the first failure.
    zResult (*write)(CPGXBackdrop& backdrop, zCStream* file, uint32_t tag);
};

constexpr std::optional<uint32_t> WordFallback(uint32_t word) { return word; }
constexpr std::optional<uint32_t> FloatFallback(float value) { return std::bit_cast<uint32_t>(value); }
