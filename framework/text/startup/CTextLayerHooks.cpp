/*
 * Brings the text layer up and takes it down again as a matched pair. Start puts the layer's
 * widget creators and inspector panel in place of the registered ones and keeps what they
 * displaced in the hooks object. Stop hands those saved values back, so it relies on Start having
 * run first.
 */
#include "framework/text/startup/CTextLayerHooks.h"

#include "framework/text/debug/CDebugInfoWidget.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/font/zCFont.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/InspectorPanel.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

template <class W>
CWidget* MakeFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return W::CreateFromRes(id, file, directory);
}
template <class W>
CWidget* MakeFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return W::CreateFromResByName(name, file, directory);
}

}  // namespace

void CTextLayerHooks::Start() {
    // A failed engine start shows later as font errors (kCreateObjectError) on every text
    // drawn.
    (void)zCFont::InitFreeType();
    BuildTextGammaTables(kTextGamma);
    // Both tags are among those that take creators, so setting them cannot fail.
    (void)CWidgetConstructor::SetCreators(WidgetTag("txwg"), {&MakeFromRes<CTxWidget>, &MakeFromResByName<CTxWidget>},
                                          &replacedText_);
    (void)CWidgetConstructor::SetCreators(WidgetTag("tewg"),
                                          {&MakeFromRes<CTxEdWidget>, &MakeFromResByName<CTxEdWidget>}, &replacedEdit_);
    replacedPanel_ = InstallDebugPanel();
}

// Undoes Start in reverse order: the panel, 'tewg', 'txwg', then the font engine. The engine goes
// last so that it outlives the registration of the classes that draw with it.
void CTextLayerHooks::Stop() {
    gInspectorPanelMaker.Install(replacedPanel_);
    (void)CWidgetConstructor::SetCreators(WidgetTag("tewg"), replacedEdit_);
    (void)CWidgetConstructor::SetCreators(WidgetTag("txwg"), replacedText_);
    zCFont::DoneFreeType();
}

CTextLayerHooks* GetTextLayerHooks() {
    static CTextLayerHooks hooks;
    return &hooks;
}
