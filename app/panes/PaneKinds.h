/*
 * Ties pane classes to CPaneKind values at compile time and finds panes through that tie. PaneIn
 * reads the constant for its class, asks the backdrop's panes for that kind and returns the typed
 * pointer; MainPane does the same on whatever MainBackdrop() gives. Either can return null, so
 * callers test the result before using it.
 */
#pragma once
// Which kind of the main backdrop's panes each pane class is, so that a pane asks for
// another by its class: MainPane<CKV2PopupManager>() instead of the kind and a cast.

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/kit/PaneAccess.h"

// Declarations are enough here because PaneKindOf uses a class only as a tag, which spares users
// of this header the pane headers. Code that calls members through a returned pointer still
// includes that pane's own header.
class CCleanBrush;
class CColPick;
class CKV2About;
class CKV2AutoUpdate;
class CKV2Busy;
class CKV2CustomColour;
class CKV2Download;
class CKV2FloatingColour;
class CKV2GrainPicker;
class CKV2LayerStack;
class CKV2MenuBar;
class CKV2NumericColPick;
class CKV2PaperControls;
class CKV2PopupManager;
class CKV2Progress;
class CKV2ResizePane;
class CKV2ToolControls;
class CKV2ToolPicker;
class CKV2TraceControls;
class CKV2Update;
class CKV3FrisketPicker;
class CKV3LayerInfo;
class CKV3LayerTransformPanel;
class CKV3SwatchFloater;
class CKV3Toolbox;
class CNewFile;
class CNumericEntry;
class CSavePrompt;
class CStringPrompt;

// The kind of the pane class; only the classes listed here have one.
template <class T>
struct PaneKindOf;

// The general template has no body, so asking for the kind of an unlisted class stops the
// compilation instead of yielding some default kind. A new pane class needs a declaration above
// and a specialization like this one.
template <>
struct PaneKindOf<CCleanBrush> {
    static constexpr CPaneKind kKind = CPaneKind::kCleanBrush;
};
template <>
struct PaneKindOf<CNewFile> {
    static constexpr CPaneKind kKind = CPaneKind::kNewFile;
};
template <>
struct PaneKindOf<CKV2Busy> {
    static constexpr CPaneKind kKind = CPaneKind::kBusy;
};
template <>
struct PaneKindOf<CKV2Progress> {
    static constexpr CPaneKind kKind = CPaneKind::kProgress;
};
template <>
struct PaneKindOf<CSavePrompt> {
    static constexpr CPaneKind kKind = CPaneKind::kSavePrompt;
};
template <>
struct PaneKindOf<CColPick> {
    static constexpr CPaneKind kKind = CPaneKind::kColourPicker;
};
template <>
struct PaneKindOf<CKV2ToolPicker> {
    static constexpr CPaneKind kKind = CPaneKind::kToolPicker;
};
template <>
struct PaneKindOf<CKV2ToolControls> {
    static constexpr CPaneKind kKind = CPaneKind::kToolControls;
};
template <>
struct PaneKindOf<CKV2LayerStack> {
    static constexpr CPaneKind kKind = CPaneKind::kLayerStack;
};
template <>
struct PaneKindOf<CKV2TraceControls> {
    static constexpr CPaneKind kKind = CPaneKind::kTraceControls;
};
template <>
struct PaneKindOf<CKV2PaperControls> {
    static constexpr CPaneKind kKind = CPaneKind::kPaperControls;
};
template <>
struct PaneKindOf<CKV2MenuBar> {
    static constexpr CPaneKind kKind = CPaneKind::kMenuBar;
};
template <>
struct PaneKindOf<CStringPrompt> {
    static constexpr CPaneKind kKind = CPaneKind::kStringPrompt;
};
template <>
struct PaneKindOf<CNumericEntry> {
    static constexpr CPaneKind kKind = CPaneKind::kNumericEntry;
};
template <>
struct PaneKindOf<CKV2GrainPicker> {
    static constexpr CPaneKind kKind = CPaneKind::kGrainPicker;
};
template <>
struct PaneKindOf<CKV2PopupManager> {
    static constexpr CPaneKind kKind = CPaneKind::kPopupManager;
};
template <>
struct PaneKindOf<CKV3SwatchFloater> {
    static constexpr CPaneKind kKind = CPaneKind::kSwatchFloater;
};
template <>
struct PaneKindOf<CKV3Toolbox> {
    static constexpr CPaneKind kKind = CPaneKind::kToolbox;
};
template <>
struct PaneKindOf<CKV2FloatingColour> {
    static constexpr CPaneKind kKind = CPaneKind::kFloatingColour;
};
template <>
struct PaneKindOf<CKV2About> {
    static constexpr CPaneKind kKind = CPaneKind::kAbout;
};
// CKV2Update, CKV2Download, CKV2AutoUpdate and CKV3FrisketPicker have kinds here but no row in
// CPaneKitFactory. With that factory alone they are not provided, so callers must be ready for
// null.
template <>
struct PaneKindOf<CKV2Update> {
    static constexpr CPaneKind kKind = CPaneKind::kUpdate;
};
template <>
struct PaneKindOf<CKV2Download> {
    static constexpr CPaneKind kKind = CPaneKind::kDownload;
};
// The names differ here: the class says frisket, the kind says stencil. The entry, not the
// spelling, decides which pane is found.
template <>
struct PaneKindOf<CKV3FrisketPicker> {
    static constexpr CPaneKind kKind = CPaneKind::kStencilPicker;
};
template <>
struct PaneKindOf<CKV3LayerTransformPanel> {
    static constexpr CPaneKind kKind = CPaneKind::kLayerTransform;
};
template <>
struct PaneKindOf<CKV3LayerInfo> {
    static constexpr CPaneKind kKind = CPaneKind::kLayerInfo;
};
template <>
struct PaneKindOf<CKV2CustomColour> {
    static constexpr CPaneKind kKind = CPaneKind::kCustomColour;
};
template <>
struct PaneKindOf<CKV2NumericColPick> {
    static constexpr CPaneKind kKind = CPaneKind::kNumericColourPicker;
};
template <>
struct PaneKindOf<CKV2ResizePane> {
    static constexpr CPaneKind kKind = CPaneKind::kResize;
};
template <>
struct PaneKindOf<CKV2AutoUpdate> {
    static constexpr CPaneKind kKind = CPaneKind::kAutoUpdate;
};

// The backdrop's pane of the class; null without the backdrop or the pane.
template <class T>
T* PaneIn(const CPGXBackdrop* backdrop) {
    // The backdrop is tested first because Panes() is called through it. For a backdrop b,
    // PaneIn<CKV2Busy>(b) becomes b->Panes().Get<CKV2Busy>(CPaneKind::kBusy).
    return backdrop ? backdrop->Panes().Get<T>(PaneKindOf<T>::kKind) : nullptr;
}

// The current window's main backdrop's pane of the class, or null.
template <class T>
T* MainPane() {
    // MainBackdrop() is asked anew on each call, so the result follows the backdrop of the moment.
    // PaneIn deals with a null one.
    return PaneIn<T>(MainBackdrop());
}
