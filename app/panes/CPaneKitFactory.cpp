/*
 * Turns a pane kind into a newly allocated pane object. Both public methods go through one switch,
 * which hands back a function that builds the pane rather than the pane itself, so asking whether
 * a kind is provided constructs nothing. Because they share that switch, the two answers agree:
 * Provides gives 1 exactly for the kinds MakePane can build. No state is kept, so the calls may
 * come in any order, and each successful MakePane call builds another object.
 */
#include "app/panes/CPaneKitFactory.h"

#include "app/panes/about/CKV2About.h"
#include "app/panes/canvas/CKV2GrainPicker.h"
#include "app/panes/canvas/CKV2PaperControls.h"
#include "app/panes/canvas/CKV2ResizePane.h"
#include "app/panes/canvas/CNewFile.h"
#include "app/panes/colour/CColPick.h"
#include "app/panes/colour/CKV2NumericColPick.h"
#include "app/panes/floating/CKV2CustomColour.h"
#include "app/panes/floating/CKV2FloatingColour.h"
#include "app/panes/menubar/CKV2MenuBar.h"
#include "app/panes/layers/CKV2LayerStack.h"
#include "app/panes/layers/CKV3LayerInfo.h"
#include "app/panes/layers/CKV3LayerTransformPanel.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/progress/CKV2Busy.h"
#include "app/panes/progress/CKV2Progress.h"
#include "app/panes/prompt/CNumericEntry.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/panes/reference/CKV2Reference.h"
#include "app/panes/save/CSavePrompt.h"
#include "app/panes/swatches/CKV3SwatchFloater.h"
#include "app/panes/toolbox/CKV3Toolbox.h"
#include "app/panes/tools/CCleanBrush.h"
#include "app/panes/tools/CKV2ToolControls.h"
#include "app/panes/tools/CKV2ToolPicker.h"
#include "app/panes/trace/CKV2TraceControls.h"

namespace {

using PaneMaker = CBackdropPane* (*)();

// The maker of each kind the program has; each pane class adds its row.
PaneMaker MakerOf(CPaneKind kind) {
    // Each lambda captures nothing, so it converts to the plain pointer PaneMaker, which stays
    // valid after the return. That conversion needs the exact return type: without the static_cast
    // the first lambda would return CKV2PopupManager* and would not compile here.
    switch (kind) {
        case CPaneKind::kPopupManager: return [] { return static_cast<CBackdropPane*>(new CKV2PopupManager()); };
        case CPaneKind::kStringPrompt: return [] { return static_cast<CBackdropPane*>(new CStringPrompt()); };
        case CPaneKind::kNumericEntry: return [] { return static_cast<CBackdropPane*>(new CNumericEntry()); };
        case CPaneKind::kMenuBar: return [] { return static_cast<CBackdropPane*>(new CKV2MenuBar()); };
        case CPaneKind::kLayerStack: return [] { return static_cast<CBackdropPane*>(new CKV2LayerStack()); };
        case CPaneKind::kLayerInfo: return [] { return static_cast<CBackdropPane*>(new CKV3LayerInfo()); };
        case CPaneKind::kLayerTransform: return [] { return static_cast<CBackdropPane*>(new CKV3LayerTransformPanel()); };
        // The class built for a kind has to be the class that PaneKindOf ties to the same kind in
        // PaneKinds.h, as CColPick and kColourPicker are. The compiler does not compare the two
        // lists, so change them together.
        case CPaneKind::kColourPicker: return [] { return static_cast<CBackdropPane*>(new CColPick()); };
        case CPaneKind::kNumericColourPicker:
            return [] { return static_cast<CBackdropPane*>(new CKV2NumericColPick()); };
        case CPaneKind::kToolPicker: return [] { return static_cast<CBackdropPane*>(new CKV2ToolPicker()); };
        case CPaneKind::kToolControls: return [] { return static_cast<CBackdropPane*>(new CKV2ToolControls()); };
        case CPaneKind::kCleanBrush: return [] { return static_cast<CBackdropPane*>(new CCleanBrush()); };
        case CPaneKind::kNewFile: return [] { return static_cast<CBackdropPane*>(new CNewFile()); };
        case CPaneKind::kGrainPicker: return [] { return static_cast<CBackdropPane*>(new CKV2GrainPicker()); };
        case CPaneKind::kSavePrompt: return [] { return static_cast<CBackdropPane*>(new CSavePrompt()); };
        case CPaneKind::kBusy: return [] { return static_cast<CBackdropPane*>(new CKV2Busy()); };
        case CPaneKind::kProgress: return [] { return static_cast<CBackdropPane*>(new CKV2Progress()); };
        case CPaneKind::kAbout: return [] { return static_cast<CBackdropPane*>(new CKV2About()); };
        case CPaneKind::kFloatingColour:
            return [] { return static_cast<CBackdropPane*>(new CKV2FloatingColour()); };
        case CPaneKind::kCustomColour: return [] { return static_cast<CBackdropPane*>(new CKV2CustomColour()); };
        case CPaneKind::kSwatchFloater:
            return [] { return static_cast<CBackdropPane*>(new CKV3SwatchFloater()); };
        case CPaneKind::kToolbox: return [] { return static_cast<CBackdropPane*>(new CKV3Toolbox()); };
        // PaneKinds.h has no PaneKindOf entry for CKV2Reference, so this pane is asked for by its
        // kind and not through MainPane.
        case CPaneKind::kReference: return [] { return static_cast<CBackdropPane*>(new CKV2Reference()); };
        case CPaneKind::kTraceControls: return [] { return static_cast<CBackdropPane*>(new CKV2TraceControls()); };
        case CPaneKind::kResize: return [] { return static_cast<CBackdropPane*>(new CKV2ResizePane()); };
        case CPaneKind::kPaperControls:
            return [] { return static_cast<CBackdropPane*>(new CKV2PaperControls()); };
        // Kinds without a row end here, for example kUpdate or kStencilPicker. A new kind left out
        // of the switch still compiles and shows up only as Provides answering 0.
        default: return nullptr;
    }
}

}  // namespace

// Tests the function pointer without calling it: kAbout gives 1, kDownload gives 0.
int32_t CPaneKitFactory::Provides(CPaneKind kind) { return MakerOf(kind) ? 1 : 0; }

// The pane comes from a plain new and the factory keeps no pointer to it, so deleting it is up to
// the receiver. Null means the kind has no row.
CBackdropPane* CPaneKitFactory::MakePane(CPaneKind kind) {
    const PaneMaker maker = MakerOf(kind);
    return maker ? maker() : nullptr;
}
