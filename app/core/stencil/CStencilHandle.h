#pragma once
// What the application core does to one stencil: the stencil widgets implement it.
// The core finds stencils through the stencil manager's messages to the root widget
// (CoreMessages.h) and then works on them only through this interface.

#include <cstdint>

#include "framework/core/base/zResult.h"

class zCStream;

// A stencil's saved form starts with this chunk tag and a u64 length.
constexpr uint32_t kTagStencil = 0xFF003800;

class CStencilHandle {
public:
    virtual ~CStencilHandle() = default;

    // Writes the stencil's saved form (the chunk kTagStencil), with its image or without.
    virtual zResult Save(zCStream* stream, int32_t withImage) = 0;
    // Reads a saved form of `length` bytes, chunk header included, from the stream.
    virtual zResult Load(zCStream* stream, int64_t length) = 0;
    // Remakes the stencil's mask and shadow from its state.
    virtual zResult Rebuild(int32_t flags) = 0;
    virtual void StartFadeOut() = 0;
    virtual int32_t IsVisible() = 0;
    virtual void SetVisible(int32_t visible, int32_t redraw) = 0;
    // Hides the widget that accompanies the stencil (its shadow).
    virtual void HideCompanion(int32_t redraw) = 0;
    // Takes the stencil and its companion out of their parent and deletes them.
    virtual void RemoveWithCompanion() = 0;
    virtual int32_t GetId() = 0;
    virtual void SetId(int32_t id) = 0;
    // Set once the stencil has been shown.
    virtual int32_t GetShownOnce() = 0;
    virtual void SetShownOnce(int32_t value) = 0;
};
