/*
 * Shortens a text from its end, one UTF-16 unit at a time, measuring each try with the label's own
 * renderer, and sets the first that fits.
 */
#include "framework/text/widgets/TextWithin.h"

#include "framework/text/widgets/CTxWidget.h"

zResult SetTextWithin(CTxWidget* label, const zCString& text, int32_t room, int32_t fit, int32_t redraw) {
    if (!label) return kBadParameter;
    CTextRenderer* renderer = label->GetRenderer();
    if (text.Length() == 0 || renderer->GetTextWidth(text.Data()) <= room) return label->SetText(text, fit, redraw);
    for (int32_t n = text.Length() - 1; n > 0; --n) {
        if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) continue;  // never half a surrogate pair
        zCString shortened = text.Left(n);
        shortened.TrimRight(zCString(u" "));
        if (shortened.Length() == 0) break;
        shortened += u'\u2026';
        if (renderer->GetTextWidth(shortened.Data()) <= room) return label->SetText(shortened, fit, redraw);
    }
    // Reached when no shortened text fits or just spaces are left; the ellipsis is set unmeasured,
    // even if wider than room.
    return label->SetText(zCString(u"\u2026"), fit, redraw);
}
