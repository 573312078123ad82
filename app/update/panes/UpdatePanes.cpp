/*
 * Maps three pane kinds to new pane objects and holds helpers for text lookup, web links, gradient
 * colour and window presenting. The text helpers fetch the application object on each call and
 * fall back to an empty string when it or its string table is absent.
 */
#include "app/update/panes/UpdatePanes.h"

#include "app/update/panes/CKV2AutoUpdate.h"
#include "app/update/panes/CKV2Download.h"
#include "app/update/panes/CKV2Update.h"
#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/widget/CWidget.h"

namespace {

constexpr uint32_t kUpdateTextBase = 3000000000u;

bool StartsWithNoCase(const zCString& text, const char* prefix) {
    int32_t i = 0;
    for (; prefix[i] != 0; ++i) {
        if (i >= text.Length()) return false;
        char16_t unit = text[i];
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
        if (unit != static_cast<char16_t>(prefix[i])) return false;
    }
    return true;
}

}  // namespace

int32_t ProvidesUpdatePane(CPaneKind kind) {
    return kind == CPaneKind::kUpdate || kind == CPaneKind::kDownload || kind == CPaneKind::kAutoUpdate ? 1 : 0;
}

CBackdropPane* MakeUpdatePane(CPaneKind kind) {
    switch (kind) {
        case CPaneKind::kUpdate: return new CKV2Update();
        case CPaneKind::kDownload: return new CKV2Download();
        case CPaneKind::kAutoUpdate: return new CKV2AutoUpdate();
        default: return nullptr;
    }
}

// n = 5 reads string 3,000,000,005; the sum is unsigned 32-bit, so n above 1,294,967,295 would
// wrap.
zCString UpdatePaneText(uint32_t n, int32_t field) {
    zCAppServices* app = gApplication.Get();
    zCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetStringField(kUpdateTextBase + n, field) : zCString();
}

zCString UpdatePlainText(uint32_t id) {
    zCAppServices* app = gApplication.Get();
    zCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetStringField(id, 0) : zCString();
}

zResult OpenWebLink(const zCString& link) {
    if (!StartsWithNoCase(link, "http://") && !StartsWithNoCase(link, "https://")) return kFileNotFound;
    return OpenURL(link);
}

void SetEffectColour(CWidgetEffectBase* effect, uint32_t colour) {
    auto* gradient = dynamic_cast<CWidgetEffectGradient*>(effect);
    // A null effect, or one of another type, ends up null here and is left as it was.
    if (!gradient) return;
    CGradient& g = gradient->gradient;
    for (int32_t i = 0; i < g.points.size; ++i) g.points.data[i].colour = colour;
    g.dirty = 1;
    g.BuildTable();
}

void PresentWindowOf(CWidget* widget) {
    if (CWidget* root = widget ? widget->GetRoot() : nullptr) (void)root->Present();
}
