#pragma once
// CKV2CustomColour: a movable modal frame that turns a part of the window into a custom
// colour picker. The user drags the frame (by its border or its handle) over the
// painting; OK captures what lies inside the frame, saves it as an image file in the
// user's custom picker folder and makes it the colour picker's custom picker. While the
// frame is open the other panes step aside (kMsgStepPanesAside with 0); they come back
// (with 1) exactly once whichever way it closes.
//
// Return and the OK button capture (the button after its fade-out); Escape and Cancel
// close without capturing.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"

class CImage;

constexpr int32_t kCustomColourId = 104000;
constexpr int32_t kCustomColourHandleId = 104002;
constexpr int32_t kCustomColourOkId = 104010;
constexpr int32_t kCustomColourCancelId = 104011;
// The picture area: the frame's bounds less these margins.
constexpr int32_t kCustomFrameLeft = 5;
constexpr int32_t kCustomFrameTop = 5;
constexpr int32_t kCustomFrameRight = 9;
constexpr int32_t kCustomFrameBottom = 34;
// Texts: the suggested file name, a capture that failed, a file that could not be saved.
constexpr uint32_t kCustomColourFileNameId = 0xB2D05E32;
constexpr uint32_t kCustomColourCaptureFailedId = 0xB2D05F03;
constexpr uint32_t kCustomColourSaveFailedId = 0xB2D05F2E;
// The user's custom picker folder's name.
constexpr uint32_t kCustomColourFolderNameId = 0xB2D05E30;

class CKV2CustomColour : public CKV2Pane {
public:
    CKV2CustomColour();
    ~CKV2CustomColour() override = default;

    // 22 without a button, 24 without memory.
    zResult Setup() override;
    // Resets the buttons, centres the picture area on the window, steps the panes aside.
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnHiding(int32_t, int32_t, int32_t, int32_t) override { return kSuccess; }
    zResult OnHidden(int32_t reason, int32_t value) override;
    // OK: capture, save and apply; then the panes come back.
    zResult OnHideFinished() override;

    // What lay under the frame's picture area, or null (the failure in *result).
    CImage* CapturePicture(zResult* result);
    // The save dialog in the user's custom picker folder and the file written; 0, 2 for
    // a cancelled dialog or a write already told by the file's name and why, or the
    // failure with the text that tells it in *textId.
    zResult SavePicture(CImage& picture, uint32_t* textId);

    // ---- widget callbacks (user data: the pane) ----
    static int32_t OnFrameKey(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t DragFrame(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnFrameButtonHeartbeat(uintptr_t pane, CWidget* button);
    static int32_t OnFrameButtonPressed(uintptr_t pane, CWidget* button, zHandledCell* handled, zCPoint* point);

    // The reason given to the last Hide.
    int32_t hideReason = 0;

private:
    // Tells the backdrop to step the panes aside (0) or bring them back (1).
    void FadePanes(int32_t restore);

    CWidgetBinding okBinding_;
    CWidgetBinding cancelBinding_;
};
