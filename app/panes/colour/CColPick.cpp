/*
 * Runs a colour picker pane that draws a wheel and a strip from one shared colour and a picker
 * mode. Setup finds the widgets, binds their presses and draws the first state. The press handlers
 * stay in a loop while the button is held, change the shared colour and send it to the backbone.
 * They do not redraw themselves: the images, swatches and markers are refreshed in OnMessage when
 * the colour message arrives. The pane's menu switches modes, opens the numeric picker and toggles
 * picking from the tracing image.
 */
#include "app/panes/colour/CColPick.h"

#include <algorithm>
#include <cmath>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/tools/ToolMessages.h"
#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// The label of the value slider in the languages whose words run long.
constexpr uint32_t kLongWordsLanguageA = kLanguageSpanish;
constexpr uint32_t kLongWordsLanguageB = kLanguageFrench;
// The numeric picker opens with its bottom-right corner at the point.
constexpr int32_t kNumericCorner = 3;
// The swatch's click opens it this far inside the swatch.
constexpr int32_t kNumericInset = 10;
// The menu opens to the left of and above its point.
constexpr int32_t kMenuSide = 3;

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

zCPoint ColourPaneMouseInWindow() {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell) return zCPoint(0, 0);
    // With the mouse at (500, 400) on the screen and the content origin at (100, 50), the result
    // is (400, 350).
    return shell->GetMouseGlobal() - shell->GetWindowContentOrigin(shell->GetCurrentWindow());
}

zCString ColourPaneText(uint32_t id, int32_t field) {
    return PaneText(id, field);
}

CColPick::CColPick() {
    rootResourceId = kColPickId;
    handleId = kColPickHandleId;
    expandedPosition = zCFPoint(-3.0f, -3.0f);
    collapsedPosition = zCFPoint(-133.0f, -133.0f);
    modal = 0;
    // This colour stands until Setup asks the backbone for the current one.
    colour_.FromColour(kColPickStartColour);
}

// The pane owns its button controls and the list of custom picker files, so they are deleted here.
CColPick::~CColPick() {
    delete menuButton;
    for (int32_t i = 0; i < captionButtons_.size; ++i) delete captionButtons_.data[i];
    ClearCustomPickerFiles();
}

void CColPick::ClearCustomPickerFiles() {
    for (int32_t i = 0; i < customPickerFiles_.size; ++i) delete customPickerFiles_.data[i];
    customPickerFiles_.RemoveAll();
}

// Expects rootWidget to be in place. The strip, the wheel, both swatches and both markers are
// required, while the value slider, its label and the caption may be missing.
zResult CColPick::Setup() {
    strip = dynamic_cast<CImWidget*>(rootWidget->FindById(kColPickStripId));
    wheel = dynamic_cast<CImWidget*>(rootWidget->FindById(kColPickWheelId));
    mainSwatch = dynamic_cast<CCoWidget*>(rootWidget->FindById(kColPickSwatchId));
    smallSwatch = dynamic_cast<CCoWidget*>(rootWidget->FindById(kColPickSmallSwatchId));
    if (!strip || !wheel || !mainSwatch || !smallSwatch) return kResourceNotFound;
    mainSwatch->SetHitThreshold(250);
    const auto self = reinterpret_cast<uintptr_t>(this);
    stripBinding_.Attach(strip);
    stripBinding_.Bind<kCallbackLeftDown>(TrackStrip, self);
    wheelBinding_.Attach(wheel);
    wheelBinding_.Bind<kCallbackLeftDown>(OnWheelPressed, self);
    swatchBinding_.Attach(mainSwatch);
    swatchBinding_.Bind<kCallbackLeftDown>(OnSwatchPressed, self);
    smallSwatchBinding_.Attach(smallSwatch);
    smallSwatchBinding_.Bind<kCallbackLeftDown>(OnSwatchPressed, self);
    stripMarker = strip->FindById(kColPickStripMarkerId);
    wheelMarker = wheel->FindById(kColPickWheelMarkerId);
    if (!stripMarker || !wheelMarker) return kResourceNotFound;
    // Both images are unpacked before the navigators here and in the build methods write into
    // their pixels.
    for (CImWidget* image : {strip, wheel})
        if (image->image && image->image->IsCompressed()) (void)image->image->Decompress();
    // The wheel's corner beyond the disc stays clear.
    if (wheel->image) {
        CImNav clear(wheel->image, nullptr);
        if (clear.valid) clear.Fill(0);
    }

    // The strip's press area reaches from the wheel's right edge to the pane's.
    if (auto* area = new CWidget()) {
        (void)area->SetVisible(1, 0);
        area->SetHitThreshold(1);
        CWidget* wheelParent = wheel->parent;
        CWidget* stripParent = strip->parent;
        // If the wheel's parent is 200 wide and the wheel ends at 150, the area is 50 wide; with a
        // strip parent of the same width it starts at 150.
        const int32_t width = (wheelParent ? wheelParent->GetWidth() : 0) - wheel->bounds.right;
        (void)area->SetSize(width, strip->GetHeight(), 0);
        (void)area->SetPosition((stripParent ? stripParent->GetWidth() : 0) - width, strip->bounds.top, 0);
        if (stripParent && stripParent->AddChild(area, 0) == kSuccess) {
            // The area takes over the strip's presses. TrackStrip measures against the strip and
            // not against the widget pressed, so it works unchanged for either. If the area cannot
            // be added, the strip keeps its own binding.
            stripBinding_.Release();
            strip->SetLeftDownCallback(nullptr, 0);
            stripAreaBinding_.Attach(area);
            stripAreaBinding_.Bind<kCallbackLeftDown>(TrackStrip, self);
            area->EnableEvents(kEventLeftButton, 1);
        } else {
            // The parent takes the area over only when AddChild succeeds, so here it still has to
            // be deleted.
            delete area;
        }
    }

    valueSlider = rootWidget->FindById(kColPickValueTrackId);
    if (valueSlider) {
        sliderBinding_.Attach(valueSlider);
        sliderBinding_.Bind<kCallbackLeftDown>(TrackValueSlider, self);
    }
    if (auto* label = dynamic_cast<CTxWidget*>(rootWidget->FindById(kColPickValueLabelId))) {
        // The label speaks the interface language when the string table has its text.
        zCString text;
        if (PaneLabelText(kColPickValueLabelId, &text)) (void)label->SetText(text, 1, 0);
        const uint32_t language = InterfaceLanguageId();
        if (language == kLongWordsLanguageA || language == kLongWordsLanguageB) {
            (void)label->SetPosition(16, 4, 0);
            (void)label->SetPointSize(11.0f, 1, 0);
        } else if (language == kLowTextLanguageId) {
            (void)label->SetPosition(11, -5, 0);
            (void)label->SetPointSize(10.0f, 1, 0);
        }
    }

    menuButton = new CKV2Button();
    if (!menuButton) return kCreateObjectError;
    CWidget* menuWidget = rootWidget->FindById(kColPickMenuButtonId);
    if (const zResult result = menuButton->Attach(menuWidget, this, nullptr, -1)) {
        // The pointer is cleared after the delete because the destructor deletes it as well, and
        // ShowMenu tests it.
        delete menuButton;
        menuButton = nullptr;
        return result;
    }

    // The query starts from the pane's own colour, and its answer counts only with a result of 0
    // and a backbone present; otherwise the constructor's colour stays.
    CPixel current = colour_.colour;
    if (Query(MsgTo::kBackbone, kMsgColourQuery, this, &current) == 0 && gBackbone.Get()) colour_.FromColour(current);

    caption = rootWidget->FindById(kColPickCaptionId);
    if (caption) {
        (void)AttachControl<CKV2Button>(caption, this, captionButtons_);
        DrawCaption();
    }

    // Drawing comes after the colour query because the images, swatches and markers are all
    // derived from colour_.
    if (const zResult result = BuildWheelImage()) return result;
    if (const zResult result = BuildStripImage()) return result;
    if (const zResult result = UpdateSwatches()) return result;
    return PlaceMarkers();
}

// ---- drawing ----

zResult CColPick::BuildWheelImage() {
    // While a custom picker is on, the wheel's image must not be overwritten. This still counts as
    // success, so that callers go on to the strip and the markers.
    if (customPickerOn_) return kSuccess;
    if (!wheel) return kBadParameter;
    if (!wheel->image) return kOutOfMemory;
    CImage* shape = CImage::CreateFromRes(kColPickWheelShapeId, nullptr, nullptr);
    if (!shape) return kResourceNotFound;
    zResult result = kSuccess;
    // The shape serves as a mask over the wheel's pixels, so the two must have exactly the same
    // size.
    if (!shape->valid || shape->width != wheel->image->width || shape->height != wheel->image->height) {
        result = kCreateObjectError;
    } else {
        CImNav target(wheel->image, nullptr);
        CImNav mask(shape, nullptr);
        if (!target.valid || !mask.valid) {
            result = kCreateObjectError;
        } else {
            FillWheelPixels(target, mask, mode_, colour_.hue);
        }
    }
    // The failures above set the result instead of returning, so the shape is freed on those paths
    // too.
    delete shape;
    if (result) return result;
    return wheel->InvalidateBounds(0);
}

zResult CColPick::BuildStripImage() {
    if (!strip) return kBadParameter;
    if (!strip->image) return kOutOfMemory;
    {
        CImNav target(strip->image, nullptr);
        if (!target.valid) return kOutOfMemory;
        // With a custom picker on, the strip works as in mode 1, whatever mode_ holds.
        // PlaceMarkers and TrackStrip make the same substitution, and the three must agree for the
        // marker to match the strip.
        FillStripPixels(target, customPickerOn_ ? 1 : mode_, colour_);
    }
    return strip->InvalidateBounds(0);
}

zResult CColPick::UpdateSwatches() {
    // The swatches are given full alpha, so 0x00336699 is shown as 0xFF336699; colour_ itself is
    // not changed.
    const CPixel opaque = colour_.colour | 0xFF000000u;
    if (mainSwatch) (void)mainSwatch->SetColour(opaque, 0);
    if (smallSwatch) (void)smallSwatch->SetColour(opaque, 0);
    return kSuccess;
}

zResult CColPick::PlaceMarkers() {
    if (!strip || !wheel || !wheelMarker || !stripMarker) return kBadParameter;
    float a = 0.0f;
    float r = 0.0f;
    float s = 0.0f;
    ModeValues(customPickerOn_ ? 1 : mode_, colour_, &a, &r, &s);
    double x = 0.0;
    double y = 0.0;
    WheelPoint(wheel->GetWidth(), a, r, &x, &y);
    // The marker is centred on the point: for x = 80 and a marker 11 wide the left edge is 74.5,
    // which rounds to 75.
    if (const zResult result = wheelMarker->SetPosition(Round(x - wheelMarker->GetWidth() * 0.5),
                                                        Round(y - wheelMarker->GetHeight() * 0.5), 0))
        return result;
    // The strip runs from 1 at the top to 0 at the bottom. With a height of 200, a value of 0.25
    // and a marker 10 high, the marker's top is 150 - 5 = 145.
    const int32_t h = strip->GetHeight();
    (void)stripMarker->SetY(Round((1.0 - s) * h - stripMarker->GetHeight() * 0.5), 0);
    return wheel->Present();
}

zResult CColPick::SetPickerMode(uint32_t mode) {
    // The mode is unsigned, so a negative number passed in becomes a huge one and is refused here
    // too.
    if (mode >= static_cast<uint32_t>(kPickerModeCount)) return kBadParameter;
    mode_ = static_cast<int32_t>(mode);
    // This must be cleared before the images are built, or BuildWheelImage would return early and
    // leave the custom picker's image on the wheel.
    customPickerOn_ = 0;
    if (wheelMarker) (void)wheelMarker->SetVisible(1, 0);
    if (const zResult result = BuildWheelImage()) return result;
    if (const zResult result = BuildStripImage()) return result;
    return PlaceMarkers();
}

zResult CColPick::GetPickerMode(uint32_t* mode) {
    if (!mode) return kBadParameter;
    *mode = static_cast<uint32_t>(mode_);
    return kSuccess;
}

zResult CColPick::ShowValueSlider(float value, int32_t redraw) {
    CWidget* knob = rootWidget ? rootWidget->FindById(kColPickValueKnobId) : nullptr;
    if (!knob) return kSuccess;
    // A negative value means that the caller does not know it, so the backbone is asked; if that
    // query fails, the knob stays where it is.
    if (value < 0.0f && Query(MsgTo::kBackbone, kMsgSheen, this, &value) != 0) return kSuccess;
    // The knob's left edge travels over the parent's width less its own: with 120 and 20 there are
    // 100 pixels, and a value of 0.5 puts it at 50.
    const int32_t room = (knob->parent ? knob->parent->GetWidth() : 0) - knob->GetWidth();
    return knob->SetX(Round(room * static_cast<double>(value)), redraw);
}

bool CColPick::TracingColoursApply() {
    CImage* tracing = nullptr;
    const int32_t has = Query(MsgTo::kBackbone, kMsgTracingImage, this, &tracing);
    int32_t shown = 0;
    (void)Query(MsgTo::kBackbone, kMsgShowTracingImage, this, &shown);
    // An image counts as present when the query returns nonzero or fills in the pointer. The shown
    // flag starts at 0, so an unanswered query means not shown.
    return (has != 0 || tracing != nullptr) && shown != 0;
}

zResult CColPick::UpdateTracingView(int32_t on, int32_t redraw) {
    // The caption stands for colours taken from the tracing image, which happens only
    // while there is one and it is shown; otherwise the colour shown is the one painted.
    const bool view = on != 0 && TracingColoursApply();
    CWidget* captionWidget = rootWidget->FindById(kColPickCaptionId);
    CWidget* tracingView = rootWidget->FindById(kColPickTracingViewId);
    if (!captionWidget || !tracingView || !wheel) return kSuccess;
    // The tracing view and caption replace the wheel, the strip and the small swatch. On the way
    // back the placement decides: 0 brings the wheel, 1 the small swatch.
    if (view) {
        (void)wheel->SetVisible(0, 0);
        if (strip) (void)strip->SetVisible(0, 0);
        (void)smallSwatch->SetVisible(0, 0);
        (void)captionWidget->SetVisible(1, 0);
    } else {
        (void)wheel->SetVisible(placement == 0 ? 1 : 0, 0);
        if (strip) (void)strip->SetVisible(1, 0);
        (void)smallSwatch->SetVisible(placement == 1 ? 1 : 0, 0);
        (void)captionWidget->SetVisible(0, 0);
    }
    (void)tracingView->SetVisible(view ? 1 : 0, 0);
    // The visibility changes are made first and then drawn together by one Present.
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

zResult CColPick::OnPlacementChanged(int32_t newPlacement) {
    // The wheel returns as soon as the placement becomes 0, while the opposite swap waits for
    // OnSlideFinished. A visible caption blocks both, because UpdateTracingView has then hidden
    // the wheel and the small swatch on purpose.
    if (newPlacement == 0 && !(caption && caption->IsVisible())) {
        (void)smallSwatch->SetVisible(0, 0);
        (void)wheel->SetVisible(1, 0);
    }
    return kSuccess;
}

zResult CColPick::OnSlideFinished() {
    if (placement == 1 && !(caption && caption->IsVisible())) {
        (void)smallSwatch->SetVisible(1, 0);
        (void)wheel->SetVisible(0, 0);
    }
    return kSuccess;
}

// ---- drags ----

int32_t CColPick::SendColour() { return Send(MsgTo::kBackbone, kMsgCurrentColour, this, colour_.colour); }

int32_t CColPick::OnWheelPressed(uintptr_t data, CWidget* target, zHandledCell* handled, zCPoint* point) {
    // The data is the pane's address that Setup passed to Bind; the other static handlers recover
    // the pane in the same way.
    auto* pick = reinterpret_cast<CColPick*>(data);
    *handled = reinterpret_cast<zHandledCell>(target);
    if (pick->customPickerOn_) return pick->PickFromImage(target, handled, point);
    return pick->TrackWheel(target);
}

int32_t CColPick::TrackWheel(CWidget* target) {
    // The idle pass can run code that destroys the pane or takes the widget out of the tree. Both
    // watches are therefore tested after each pass, before a member or the target is used again.
    const CLifeToken::Watch lives(life_);
    const CWidgetBinding watch(target);
    // A clamped point is never negative, so the first pass counts as a move and a click without
    // dragging still picks a colour.
    zCPoint previous(-1, -1);
    for (;;) {
        RunPaneIdlePass();
        if (!lives.Alive() || !watch.InTree()) return 0;
        zCPoint p = ColourPaneMouseInWindow();
        target->PointFromWindow(p);
        // The drag may leave the wheel: at a width of 100, an x of 130 becomes 99. The inner
        // maximum keeps the upper bound from falling below 0, which std::clamp requires.
        p.x = std::clamp(p.x, 0, std::max(target->GetWidth() - 1, 0));
        p.y = std::clamp(p.y, 0, std::max(target->GetHeight() - 1, 0));
        if (p.x != previous.x || p.y != previous.y) {
            ApplyWheelPoint(mode_, target->GetWidth(), target->GetHeight(), p.x, p.y, &colour_);
            previous = p;
        }
        // The colour is sent on each pass, even when the mouse rests, and a nonzero result ends
        // the drag.
        if (const int32_t result = SendColour()) return result;
        // The button is tested after the send, so a press released at once still delivers its
        // colour.
        if (!IsPaneButtonDown()) return 0;
    }
}

int32_t CColPick::TrackStrip(uintptr_t data, CWidget* target, zHandledCell*, zCPoint*) {
    auto* pick = reinterpret_cast<CColPick*>(data);
    const CLifeToken::Watch lives(pick->life_);
    const CWidgetBinding watch(target);
    // The pressed widget can be the wider area beside the wheel, so positions are taken relative
    // to the strip itself.
    CWidget* stripWidget = pick->strip;
    zCPoint previous(-1, -1);
    int32_t result = 0;
    for (;;) {
        RunPaneIdlePass();
        if (!lives.Alive() || !watch.InTree()) return 0;
        zCPoint p = ColourPaneMouseInWindow();
        stripWidget->PointFromWindow(p);
        const int32_t h = stripWidget->GetHeight();
        p.x = std::clamp(p.x, 0, std::max(stripWidget->GetWidth() - 1, 0));
        p.y = std::clamp(p.y, 0, std::max(h - 1, 0));
        if (p.x != previous.x || p.y != previous.y) {
            // Only the row matters here; the column just takes part in detecting a move.
            ApplyStripRow(pick->customPickerOn_ ? 1 : pick->mode_, p.y, h, &pick->colour_);
            previous = p;
            // This second idle pass lets pending work run before the colour is sent. It can also
            // end the pane, so the life token is tested again before pick is used.
            RunPaneIdlePass();
            if (!lives.Alive()) return 0;
        }
        result = pick->SendColour();
        if (result || !IsPaneButtonDown()) break;
    }
    return result;
}

int32_t CColPick::OnSwatchPressed(uintptr_t data, CWidget* swatch, zHandledCell* handled, zCPoint*) {
    auto* pick = reinterpret_cast<CColPick*>(data);
    *handled = reinterpret_cast<zHandledCell>(swatch);
    CBackdrop* backdrop = BackdropOf(swatch);
    // Once the pane or the swatch is gone, neither may be touched, so this result returns before
    // anything else is read.
    if (FollowHeldPress(swatch, pick->life_, [] { return true; }) == HeldPressEnd::kGone) return 0;
    // The press acts like a button: the numeric picker opens only if the pointer is still over the
    // swatch when the hold ends.
    if (!backdrop || backdrop->GetRolloverWidget() != swatch) return 0;
    // The bounds are in the parent's coordinates, so a swatch at (20, 30) gives (30, 40), which
    // the parent then converts to the window's.
    zCPoint at(swatch->bounds.left + kNumericInset, swatch->bounds.top + kNumericInset);
    if (swatch->parent) swatch->parent->PointToWindow(at);
    if (CPGXBackdrop* main = MainBackdrop())
        (void)main->ShowNumericColourPicker(pick, at, kNumericCorner, pick->colour_.colour);
    return 0;
}

int32_t CColPick::TrackValueSlider(uintptr_t data, CWidget* track, zHandledCell* handled, zCPoint*) {
    auto* pick = reinterpret_cast<CColPick*>(data);
    *handled = reinterpret_cast<zHandledCell>(track);
    CWidget* knob = track->FindById(kColPickValueKnobId);
    const int32_t kw = knob ? knob->GetWidth() : 0;
    const int32_t half = kw / 2;
    int32_t lastX = -1;
    (void)FollowHeldPress(track, pick->life_, [&] {
        zCPoint p = ColourPaneMouseInWindow();
        track->PointFromWindow(p);
        // Only sideways movement sends a new value; moving up or down at the same x is ignored.
        if (p.x == lastX) return true;
        const int32_t room = track->GetWidth() - kw;
        // Subtracting half the knob centres it under the mouse. With a track of 120 and a knob of
        // 20, x = 60 gives 50 / 100 = 0.5, and x = 5 gives -0.05, which is clamped to 0. The knob
        // itself moves in ShowValueSlider when the sheen message arrives.
        float v = room > 0 ? static_cast<float>(p.x - half) / static_cast<float>(room) : 0.0f;
        v = std::clamp(v, 0.0f, 1.0f);
        (void)Send(MsgTo::kBackbone, kMsgSheen, pick, &v);
        lastX = p.x;
        return true;
    });
    return 0;
}

// ---- the menu ----

zResult CColPick::ShowMenu() {
    if (const zResult result = BuildCustomPickerMenu()) return result;
    zCArray<int32_t> disabled;
    zCArray<int32_t> ticked;
    CImage* tracing = nullptr;
    const int32_t has = Query(MsgTo::kBackbone, kMsgTracingImage, this, &tracing);
    // Without a tracing image there is nothing to pick from, so the item is greyed.
    if (has == 0 && tracing == nullptr) (void)disabled.Add(static_cast<int32_t>(kColPickTracingItem));
    int32_t picking = 0;
    (void)Query(MsgTo::kBackbone, kMsgTracingColourPick, this, &picking);
    // Ticked only while it acts: never greyed, never with the tracing image hidden.
    if (picking && TracingColoursApply()) (void)ticked.Add(static_cast<int32_t>(kColPickTracingItem));
    // The mode items have consecutive ids, so mode 2 ticks the first id plus 2. With a custom
    // picker on, no mode is ticked.
    if (!customPickerOn_) (void)ticked.Add(static_cast<int32_t>(kColPickModeItem) + mode_);
    CPGXBackdrop* main = MainBackdrop();
    if (main) {
        if (CBackdropPane* swatches = main->Pane(CPaneKind::kSwatchFloater); swatches && swatches->IsShown())
            (void)ticked.Add(static_cast<int32_t>(kColPickSwatchesItem));
    }
    auto* popups = PaneIn<CKV2PopupManager>(main);
    if (!popups || !menuButton || !menuButton->widget) return kSuccess;
    CWidget* button = menuButton->widget;
    // The menu's point is the button's top right corner, converted from the parent's coordinates
    // to the window's.
    zCPoint at(button->bounds.right, button->bounds.top);
    if (button->parent) button->parent->PointToWindow(at);
    return popups->ShowPopup(this, kColPickMenuId, 0, at, kMenuSide, disabled.data, disabled.size, ticked.data,
                             ticked.size);
}

zResult CColPick::OnMenuItem(CKV2PopupMenu* menu, int32_t item) {
    // An item of -1 means that nothing was chosen, and the list of custom picker files is then
    // left as it is.
    if (!menu || item == -1) return kSuccess;
    const auto id = static_cast<uint32_t>(item);
    CPGXBackdrop* main = MainBackdrop();
    // Menus are told apart by name. Any menu not named like the main one is handled below as the
    // custom picker menu.
    if (SameUnits(menu->name, ColourPaneText(static_cast<uint32_t>(kColPickMenuId), 0))) {
        if (id >= kColPickModeItem && id < kColPickModeItem + kPickerModeCount)
            return SetPickerMode(id - kColPickModeItem);
        if (id == kColPickNumericItem) {
            if (!main) return kSuccess;
            // The item has no widget to open beside, so the picker appears at the mouse, converted
            // to the backdrop's own coordinates.
            zCPoint at = ColourPaneMouseInWindow();
            main->PointFromWindow(at);
            return main->ShowNumericColourPicker(this, at, kNumericCorner, colour_.colour);
        }
        if (id == kColPickTracingItem) {
            int32_t flag = 0;
            if (const int32_t r = Query(MsgTo::kBackbone, kMsgTracingColourPick, this, &flag)) return r;
            // The item works as a switch: the current state is read, inverted and sent back. A
            // failed query returns before anything is changed.
            flag = flag ? 0 : 1;
            return Send(MsgTo::kBackbone, kMsgTracingColourPick, this, &flag);
        }
        if (id == kColPickSwatchesItem && main) return main->ToggleSwatchFloater();
        return kSuccess;
    }
    if (id == kColPickLoadItem) {
        (void)LoadPickerImage();
    } else if (id == kColPickCustomPaneItem) {
        if (main) (void)main->ShowCustomColourPane();
    } else {
        (void)ChooseCustomPicker(item, 1);
    }
    // The files are released last, after the chosen item has been acted on.
    ClearCustomPickerFiles();
    return kSuccess;
}

// ---- messages ----

int32_t CColPick::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    switch (id) {
        case kMsgCurrentColour.id: {
            if (!set) return 0;
            const auto incoming = static_cast<CPixel>(kMsgCurrentColour.Arg(param));
            // The pane's own message does not reload colour_, so the values a drag has set, such
            // as the hue, are not derived again from the packed pixel.
            if (sender != this && incoming != colour_.colour) colour_.FromColour(incoming);
            // Only the image that depends on the colour is rebuilt: the strip in modes 0 and 1 and
            // with a custom picker, the wheel in mode 2. The swatches and markers follow in either
            // case.
            if (customPickerOn_ || mode_ == 0 || mode_ == 1) {
                if (const zResult r = BuildStripImage()) return r;
            } else if (mode_ == 2) {
                if (const zResult r = BuildWheelImage()) return r;
            }
            if (const zResult r = UpdateSwatches()) return r;
            return PlaceMarkers();
        }
        case kMsgTracingColourPick.id: {
            const int32_t* flag = kMsgTracingColourPick.Arg(param);
            (void)UpdateTracingView(flag ? *flag : 0, 1);
            return 0;
        }
        case kMsgShowTracingImage.id:
            // A mere query changes nothing; a set continues into the code shared with loading and
            // setting the image.
            if (!set) return 0;
            [[fallthrough]];
        case kMsgLoadTracingImage.id:
        case kMsgSetTracingImage.id: {
            // These messages do not carry the picking flag, so it is asked for before the view is
            // updated.
            int32_t flag = 0;
            (void)Query(MsgTo::kBackbone, kMsgTracingColourPick, this, &flag);
            (void)UpdateTracingView(flag, 1);
            return 0;
        }
        case kMsgClearTracingImage.id:
            (void)UpdateTracingView(0, 1);
            return 0;
        case kMsgPopupItemChosen.id: {
            auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
            if (!sender) return 0;
            const zResult r = OnMenuItem(menu, static_cast<int32_t>(param));
            // Success is turned into kHandledResult so that the sender can tell a handled choice
            // from an ignored message; an error passes through unchanged.
            return r ? r : zResult(kHandledResult);
        }
        case kMsgControlPressed.id:
            if (menuButton && sender == menuButton) {
                (void)ShowMenu();
                return 2;
            }
            return 0;
        case kMsgControlReleased.id: {
            auto* control = dynamic_cast<CKV2Control*>(sender);
            // Releasing the caption switches picking from the tracing image off, which is the way
            // back to the wheel and strip from the pane itself.
            if (control && control->id == static_cast<int32_t>(kColPickCaptionId)) {
                int32_t off = 0;
                (void)Send(MsgTo::kBackbone, kMsgTracingColourPick, this, &off);
            }
            return 0;
        }
        case kMsgColourChosen.id: {
            CWidgetShell* shell = GetWidgetShell();
            // The chosen colour is sent on with the window's root as sender. If the pane were
            // named instead, the test in the current colour case would skip the new colour.
            CWidget* root = shell ? shell->GetWindowRoot(shell->GetCurrentWindow()) : nullptr;
            (void)SendToBackbone(kMsgCurrentColour.id, root, param);
            return 0;
        }
        case kMsgSheen.id: {
            const float* value = kMsgSheen.Arg(param);
            // A message without a value becomes -1, which makes ShowValueSlider ask the backbone
            // for it.
            return ShowValueSlider(value ? *value : -1.0f, 1);
        }
        default:
            return 0;
    }
}
