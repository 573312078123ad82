#pragma once
// What the text layer needs started with the application object: the font engine, the
// text gamma tables (1.3), the widget factory's text classes ('txwg', 'tewg') and the
// debugging panel the backdrop's inspector opens. The
// application installs these hooks (gAppLayerHooks) before it makes its application
// object; the object's destructor stops the engine and takes the classes back out.

#include "framework/platform/CAppBase.h"
#include "framework/widgets/factory/CWidgetConstructor.h"

class CInspectorPanelMaker;

class CTextLayerHooks : public CAppLayerHooks {
public:
    void Start() override;
    void Stop() override;

    // The gamma the text coverage tables are built with.
    static constexpr float kTextGamma = 1.3f;

private:
    CWidgetCreators replacedText_;
    CWidgetCreators replacedEdit_;
    CInspectorPanelMaker* replacedPanel_ = nullptr;
};

// The one set of hooks the application installs.
CTextLayerHooks* GetTextLayerHooks();
