/*
 * Ties a pane to the progress commands, blocks the window while work runs, and redraws the root's
 * frame for a new width. A start leads through Show to the derived pane's OnShowing, which calls
 * ShowCover; an end leads through Hide to OnHiding and RemoveCover. The cover and holdsInput_ are
 * tracked separately, so the input is taken and given back once however often either method is
 * called.
 */
#include "app/panes/progress/CKV2WorkPane.h"

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/host/test_state.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/shell/CAppMac.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/image/CStaticWidget.h"

// The hub was given this object's address, so the pane has to leave it before it is destroyed; an
// application that is already gone is skipped.
CKV2WorkPane::~CKV2WorkPane() {
    // The cover and its capture belong to the window's tree, which goes with the window.
    if (registered_ && gApplication) gApplication->RemoveCommandTarget(this);
}

zResult CKV2WorkPane::Setup() {
    rootBinding_.Bind<kCallbackKeyDown>(OnKeyDown, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys, 1);
    if (!gApplication) return kCreateObjectError;
    // A repeated Setup does not join the hub twice, and the destructor leaves it only after a
    // successful join.
    if (!registered_) {
        if (const int32_t result = gApplication->AddCommandTarget(this)) return result;
        registered_ = true;
    }
    return kSuccess;
}

int32_t CKV2WorkPane::OnCommand(uint32_t id, intptr_t p1, intptr_t p2) {
    const auto* progress = reinterpret_cast<const zCProgress*>(p1);
    switch (id) {
        case kProgressStart: {
            // A start without a progress object, or with the other pane's style, is passed over.
            if (!progress || progress->style != style_) break;
            // The end-to-end tests wait for the work, not for a bar standing still.
            ++workUnderWay_;
            host::TestStateBusy(true);
            // The title is a local copy handed on by address, so OnShowing has to copy what it
            // wants to keep.
            zCString title = progress->title;
            (void)Show(0, 1, reinterpret_cast<intptr_t>(&title), 0, nullptr);
            RunEventPasses(kWorkPaneEventPasses);
            break;
        }
        case kProgressValue:
            // The style is not looked at here: being shown is what ties a value to this pane.
            if (IsShown()) OnProgressValue(p2);
            break;
        case kProgressEnd:
            // An end that matches no counted start leaves the counter and the test state alone, so
            // the busy marks stay paired: two starts need two ends. The Hide below depends on the
            // pane being shown and not on this count.
            if (progress && progress->style == style_ && workUnderWay_ > 0) {
                --workUnderWay_;
                host::TestStateBusy(false);
            }
            if (IsShown()) (void)Hide(0, 1, 0, 0);
            break;
        default: break;
    }
    return 0;
}

int32_t CKV2WorkPane::OnKeyDown(uintptr_t, CWidget* root, zHandledCell* handled, int32_t) {
    *handled = reinterpret_cast<zHandledCell>(root);
    return 0;
}

void CKV2WorkPane::RunEventPasses(int32_t count) {
    // With another kind of application, or none, no events are run.
    auto* app = dynamic_cast<CAppMac*>(gApplication.Get());
    if (!app) return;
    for (int32_t i = 0; i < count; ++i) (void)app->ProcessEvents();
}

zCString CKV2WorkPane::TitleOf(const zCProgress* progress) {
    if (progress && progress->title.Length() > 0) return progress->title;
    return PaneText(kWorkPaneUntitledId);
}

zResult CKV2WorkPane::ShowCover() {
    CBackdrop* window = BackdropOf(rootWidget);
    // A root outside a backdrop has nothing to cover, and the pane can still be shown.
    if (!window) return kSuccess;
    if (!cover) {
        auto* still = new CStaticWidget();
        if (!still) return kCreateObjectError;
        if (const zResult result = window->AddChild(still, 0)) {
            delete still;
            return result;
        }
        cover = still;
        // The order matters: the image is made at the widget's size, and RenderBehind then fills
        // it with what lies below. The cover is in the tree by now, so a failure goes through
        // RemoveCover.
        zResult result = cover->SetPosition(0, 0, 0);
        if (result == kSuccess) result = cover->SetSize(window->GetWidth(), window->GetHeight(), 0);
        if (result == kSuccess) result = cover->SizeImageToWidget();
        if (result == kSuccess) result = cover->SetVisible(1, 0);
        if (result == kSuccess) result = cover->RenderBehind();
        if (result != kSuccess) {
            RemoveCover();
            return result;
        }
    }
    // A second call while the cover is up adds neither another capture nor another modal mark.
    if (!holdsInput_) {
        holdsInput_ = true;
        (void)window->PushCaptureModal(cover);
        ModalPaneOpened(MainBackdrop());
    }
    return kSuccess;
}

void CKV2WorkPane::RemoveCover() {
    CStaticWidget* gone = cover;
    // The fields are cleared ahead of the calls below, so a further call to this method finds
    // nothing left to undo.
    cover = nullptr;
    if (holdsInput_) {
        holdsInput_ = false;
        ModalPaneClosed(MainBackdrop());
        if (CBackdrop* window = gone ? BackdropOf(gone) : nullptr) {
            // Only the cover's own entry: a pane the work opened (the transform panel a
            // paste brings) pushed its hold above it and keeps it, modal mark and all.
            zCArray<CWidget*>& stack = window->captureStack;
            // The search runs from the top and removes one entry: a stack of cover, panel becomes
            // panel.
            for (int32_t i = stack.size - 1; i >= 0; --i) {
                if (stack.data[i] != gone) continue;
                stack.RemoveAt(i, 1);
                break;
            }
        }
    }
    if (!gone) return;
    // A cover in the tree is deleted by its parent, so that the parent keeps no dangling child.
    if (gone->parent) {
        (void)gone->parent->DeleteChild(gone, 0);
    } else {
        delete gone;
    }
}

zResult CKV2WorkPane::OnHiding(int32_t, int32_t, int32_t, int32_t) {
    RemoveCover();
    return kSuccess;
}

int32_t CKV2WorkPane::ShowTitle(CTxWidget* title, const zCString& text) {
    if (!title) return 0;
    (void)title->SetText(text, 1, 0);
    return title->GetWidth();
}

zResult CKV2WorkPane::SetRootWidth(int32_t width, bool* changed) {
    *changed = false;
    if (width == rootWidget->GetWidth()) return kSuccess;
    *changed = true;
    // The changed flag is set before the steps that can fail, so it says that a new width was
    // asked for, not that it was reached.
    CImage* frame = CImage::FindOrCreateFromRes(kWorkPaneFrameImageId, nullptr, nullptr);
    auto* face = dynamic_cast<CImWidget*>(rootWidget);
    if (!frame || !face) return kCreateObjectError;
    // Each step uses the one before: the layout gives the widget its width, the image follows the
    // widget, and the frame is stretched to that image.
    rootWidget->GetLayoutSpec()->width = static_cast<float>(width);
    if (const zResult result = rootWidget->UpdateLayout(0)) return result;
    if (const zResult result = face->SizeImageToWidget()) return result;
    if (!face->GetImage()) return kCreateObjectError;
    if (const zResult result = StretchImageNinePart(face->GetImage(), frame, 1)) return result;
    return face->RefreshEffects(0);
}
