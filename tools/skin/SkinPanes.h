#pragma once
// The pictures of the pane kit, drawn from the shared style (resources/skin/style.zrs):
// the panel frame, the text field's frame, the free buttons' faces, the round button,
// the slider's track and knob and the check mark. Each picture is sized so that the
// kit's stretches keep its corners and ends whole.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/skin/SkinDraw.h"

namespace skin {

// The style's values the pictures use.
struct PaneStyle {
    uint32_t face = 0;
    uint32_t faceLight = 0;
    uint32_t faceDark = 0;
    uint32_t edge = 0;
    uint32_t edgeDark = 0;
    uint32_t accent = 0;
    uint32_t accentLight = 0;
    uint32_t field = 0;
    uint32_t textOnAccent = 0;
    double radius = 0;
    double buttonRadius = 0;
    double edgeWidth = 0;
    uint32_t shadowColour = 0;
    double shadowBlur = 0;
    double shadowY = 0;
    int32_t buttonHeight = 0;
    int32_t fieldHeight = 0;
    int32_t trackHeight = 0;
    int32_t checkSize = 0;
    int32_t roundSize = 0;
    // The value area under a dial, where the selector shows its option's icon.
    int32_t dialAreaWidth = 0;
    int32_t dialAreaHeight = 0;
};

// A constant as the style script gives it: its word, or its quoted text.
struct StyleValue {
    std::string word;
    bool quoted = false;
};

// Reads the values from the style's constants; false with the name of the first one
// that is missing or not a number.
bool ReadPaneStyle(const std::vector<std::pair<std::string, StyleValue>>& constants, PaneStyle* style,
                   std::string* error);

struct PanePicture {
    std::string file;
    Picture picture;
};

// Every picture of the kit, named by the file the resource scripts take it from.
std::vector<PanePicture> DrawPanePictures(const PaneStyle& style);

// The radial selector's option icons, at the size of the dial's value area
// (SkinDials.cpp).
std::vector<PanePicture> DrawDialIcons(const PaneStyle& style);

// The colour picker's pictures (SkinColour.cpp).
std::vector<PanePicture> DrawColourPictures(const PaneStyle& style);
// The drawn menu bar's strip pieces and button icons (SkinMenuBar.cpp).
std::vector<PanePicture> DrawMenuBarPictures(const PaneStyle& style);
// The custom picker pictures the application ships, each named by its folder and file
// below the custom picker folder (SkinColour.cpp).
std::vector<PanePicture> DrawCustomPickers();
// The tool picker's icons and parts, the tool controls' caps and the clean brush
// (SkinTools.cpp).
std::vector<PanePicture> DrawToolPanePictures(const PaneStyle& style);
// The update panes' pictures (SkinUpdate.cpp): the status list's well, the scroll track
// and the busy spinner.
std::vector<PanePicture> DrawUpdatePictures(const PaneStyle& style);

// The notice panes' pictures: the busy ring, the progress bar, the about pane's
// pictures, the floating colour's fields and the custom colour frame (SkinNotices.cpp).
std::vector<PanePicture> DrawNoticePictures(const PaneStyle& style);
// The toolbox's bar pieces, frames, separator, grip and icons (SkinTools.cpp).
std::vector<PanePicture> DrawToolboxPictures(const PaneStyle& style);
// The swatch floater's blank cell, scroll parts and buttons (SkinTools.cpp).
std::vector<PanePicture> DrawSwatchPictures(const PaneStyle& style);
// The layer stack's, layer information's and transform panel's pictures
// (SkinLayers.cpp).
std::vector<PanePicture> DrawLayerPictures(const PaneStyle& style);

// The outline of a rectangle with rounded corners, as a path text (SkinDraw.h).
std::string RoundRectPath(double left, double top, double right, double bottom, double radius);

}  // namespace skin
