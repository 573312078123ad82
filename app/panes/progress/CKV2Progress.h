#pragma once
// CKV2Progress: the pane shown while work reports its fraction (a progress object of
// style 0): a title, the percentage beside it and a bar whose picture is uncovered from
// the left inside its track. It is at least 220 pixels wide and wider for a long title.

#include <cstdint>
#include <memory>

#include "app/panes/progress/CKV2WorkPane.h"

class CImage;
class CImWidget;
class CTxWidget;

constexpr int32_t kProgressPaneId = 106500;
constexpr uint32_t kProgressTitleId = 106501;
constexpr uint32_t kProgressPercentId = 106502;
constexpr uint32_t kProgressTrackId = 106510;
constexpr uint32_t kProgressTrackImageId = 106511;
constexpr uint32_t kProgressBarId = 106512;
constexpr uint32_t kProgressBarImageId = 106513;
// The text after the number of the percentage.
constexpr uint32_t kProgressPercentTextId = 0xB2D05E15;
constexpr int32_t kProgressMinWidth = 220;
constexpr int32_t kProgressTitleRoom = 30;
// The bar lies this far inside its track on every side.
constexpr int32_t kProgressBarInset = 3;

class CKV2Progress : public CKV2WorkPane {
public:
    CKV2Progress();
    ~CKV2Progress() override;

    // SetValue with redraw.
    void OnProgressValue(intptr_t p2) override;
    // The keys, the hub, and the percentage, the bar and its picture (24 for each that
    // is missing).
    zResult Setup() override;
    // arg: the title (a zCString*).
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t title, intptr_t arg2) override;

    // Shows the fraction (clamped to 0..1); a value already shown changes nothing. With
    // redraw the pane is presented and the events processed.
    void SetValue(float value, int32_t redraw);

    CTxWidget* percentText = nullptr;
    CImWidget* bar = nullptr;
    // -1 after each showing, so that the first value is drawn.
    float shownValue = -1.0f;
    // Not owned: the image pool's.
    CImage* barImage = nullptr;
    // The bar's picture at the full bar's size.
    std::unique_ptr<CImage> barPicture;

private:
    // The track's face and the bar's picture at the track's size.
    void DrawTrack();
};
