// The update panes' pictures: the status list's well and the scroll track.

#include <cmath>
#include <string>

#include "tools/skin/SkinPanes.h"

namespace skin {

namespace {

std::vector<Outline> UpdateShape(const std::string& path) {
    std::vector<Outline> outlines;
    std::string error;
    ParsePath(path, &outlines, &error);
    return outlines;
}

// A sunken well, nine-part: a field face with a faint shade under its top edge.
PanePicture ListWell(const PaneStyle& s) {
    const auto cell = static_cast<int32_t>(std::ceil(s.buttonRadius)) + 3;
    const int32_t size = 3 * cell;
    PanePicture out{"update-list.png", Picture(size, size)};
    out.picture.Fill(UpdateShape(RoundRectPath(0, 0, size, size, s.buttonRadius)), s.edge);
    out.picture.Fill(UpdateShape(RoundRectPath(1, 1, size - 1, size - 1, s.buttonRadius - 1)), s.field);
    out.picture.Fill(UpdateShape(RoundRectPath(1, 1, size - 1, 4, 1)), 0x1A000000);
    return out;
}

// A groove with round ends, three-part down.
PanePicture Groove(const PaneStyle& s, const char* file, int32_t width, uint32_t face) {
    const int32_t end = width / 2 + 1;
    PanePicture out{file, Picture(width, 3 * end)};
    const double r = width / 2.0;
    const auto body = UpdateShape(RoundRectPath(0, 0, width, 3 * end, r));
    // One flat colour: the middle band is tiled down the whole track.
    out.picture.Fill(body, face);
    out.picture.Stroke(UpdateShape(RoundRectPath(0.5, 0.5, width - 0.5, 3 * end - 0.5, r - 0.5)), s.edgeWidth,
                       s.edge);
    return out;
}

}  // namespace

std::vector<PanePicture> DrawUpdatePictures(const PaneStyle& style) {
    std::vector<PanePicture> pictures;
    pictures.push_back(ListWell(style));
    pictures.push_back(Groove(style, "update-track.png", 16, style.face));
    return pictures;
}

}  // namespace skin
