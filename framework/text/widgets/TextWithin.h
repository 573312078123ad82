#pragma once
// A text shown in a box of a given width: a long name ends in an ellipsis rather than
// being cut mid-letter.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class CTxWidget;

// Sets the label's text, or as much of it as fits in `room` pixels in the label's style
// followed by an ellipsis ("…"), no space left before it. fit and redraw as for SetText.
[[nodiscard]] zResult SetTextWithin(CTxWidget* label, const zCString& text, int32_t room, int32_t fit, int32_t redraw);
