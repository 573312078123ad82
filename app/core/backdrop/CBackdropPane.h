#pragma once
// What the application core does to one of the backdrop's transient panes (reference
// images): the pane widgets implement it. The core finds panes through the backdrop's
// messages to the root widget (CoreMessages.h) and then works on them only through this
// interface. A pane that does not take part in painting files keeps the defaults, which
// answer 6 (nothing done).

#include <cstdint>

#include "framework/core/base/zResult.h"

class zCStream;

class CBackdropPane {
public:
    virtual ~CBackdropPane() = default;

    // Writes the pane's record as one container chunk of the painting file.
    virtual zResult WriteChunks(zCStream* /*stream*/) { return kBadParameter; }
    // Reads a record of `size` bytes, chunk header included, from the stream.
    virtual zResult LoadImageData(zCStream* /*stream*/, int64_t /*size*/) { return kBadParameter; }
};
