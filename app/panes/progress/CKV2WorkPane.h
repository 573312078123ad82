#pragma once
// CKV2WorkPane: what the busy and the progress pane share. Both listen on the
// application's message hub for the commands of zCProgress (kProgressStart, kProgressValue,
// kProgressEnd; p1 the progress object) and answer 0 to all of them, so that each of the
// two sees every command and decides by the progress object's style (1 busy).
//
// While one of them is shown a still picture of the window lies under it (the cover).
// The long work runs on the event-loop thread and lets the system process its events
// after each visible change so that the window stays drawn; the cover holds the mouse
// and the keys as a modal capture and the menus are disabled meanwhile, so that none of
// those events reaches the program while its work is half done.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"

class CStaticWidget;
class CTxWidget;
class zCProgress;

// The frame both panes draw over their root.
constexpr uint32_t kWorkPaneFrameImageId = 4151;
// Event passes after every visible change.
constexpr int32_t kWorkPaneEventPasses = 100;
// The title of a progress object without one.
constexpr uint32_t kWorkPaneUntitledId = 0xB2D05F04;

class CKV2WorkPane : public CKV2Pane {
public:
    // `style`: the progress objects' style the pane shows.
    explicit CKV2WorkPane(int32_t style) : style_(style) {}
    // Leaves the message hub; the cover goes with the window's tree.
    ~CKV2WorkPane() override;

    // A start of the pane's style shows it with the progress object's title and runs the
    // event passes; a value while shown goes to OnProgressValue; the end hides it. 0.
    int32_t OnCommand(uint32_t id, intptr_t p1, intptr_t p2) override;
    // A value command's p2 (the fraction x 16777215) while the pane is shown.
    virtual void OnProgressValue(intptr_t p2) = 0;

    // The keys are swallowed; the pane joins the message hub.
    zResult Setup() override;
    // The cover is taken away with its own hold on the mouse, the keys and the menus; a
    // hold taken above it during the work (a panel the work opened) stays.
    zResult OnHiding(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;

    // The root's key callback: every key is taken and nothing done.
    static int32_t OnKeyDown(uintptr_t pane, CWidget* root, zHandledCell* handled, int32_t key);

    // The system's event loop, run `count` times without waiting.
    static void RunEventPasses(int32_t count);

    // The still picture of the window under the pane while it is shown.
    CStaticWidget* cover = nullptr;

protected:
    // The title of the progress object, or the untitled text.
    static zCString TitleOf(const zCProgress* progress);
    // Lays the cover over the window, takes its picture and captures the input with it.
    zResult ShowCover();
    void RemoveCover();
    // The title widget shows the text; its width afterwards.
    static int32_t ShowTitle(CTxWidget* title, const zCString& text);
    // The root takes the width (centred again) and the frame is drawn at its size; 0
    // without a change. 24 without the frame image, or the stretch's code.
    zResult SetRootWidth(int32_t width, bool* changed);

private:
    int32_t style_;
    bool registered_ = false;
    // Long work of this pane's style begun and not yet ended.
    int32_t workUnderWay_ = 0;
    bool holdsInput_ = false;
};
