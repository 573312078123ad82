#pragma once
// A pane's texts held against the 1024 x 768 window of the pane harness: each text fits
// its box, keeps clear of the other texts, of the pictures beside it and of its pane's
// edges, is not cut by what holds it, the pane stays inside the window, and each text
// stands out from what is behind it (the WCAG contrast ratio of its faintest glyph
// stroke against the median of its box, at least 4.5:1) over the default paper and over
// a dark painting. Each picture the pane's buttons show lies inside the pane's frame. The
// panes checked are kept side by side in a sheet, saved as <build>/screenshots/<name>.png.
//
// Failures are reported through GoogleTest, named by the pane's name, the text and its
// resource id.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/text/widgets/CTxImWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/WindowPixels.h"

class PaneTextCheck {
public:
    static constexpr int32_t kWindowWidth = 1024;
    static constexpr int32_t kWindowHeight = 768;
    static constexpr double kLeastContrast = 4.5;
    // The docked panes tuck the outer edge of their frame this far behind the window's edge.
    static constexpr int32_t kDockTuck = 6;
    // A text keeps this far from its pane's edges (the frame).
    static constexpr int32_t kEdgeMargin = 4;
    // The letters of a text on a framed face (a pane's or a panel's picture, which fades
    // out at its edges) keep this much face on every side, as the panes' texts do: none
    // runs to the frame's edge line.
    static constexpr int32_t kFaceMargin = 4;
    // The dark painting: what a night scene leaves around and under the panes.
    static constexpr uint32_t kDarkPainting = 0xFF1A1A1Eu;
    // The program dims what cannot be used to this opacity or below (a disabled free
    // button to 128; a disabled control, popup item or placeholder to 80); inactive parts
    // need not stand out.
    static constexpr int32_t kDimmedOpacity = 128;
    // A pixel a widget changes by this much (of 255) in some channel is drawn by it.
    static constexpr int32_t kInkChange = 48;
    // What a button draws keeps this far inside the solid part of its pane: off the
    // frame's edge line.
    static constexpr int32_t kFrameClearance = 1;

    explicit PaneTextCheck(PaneHarness& harness) : harness_(harness) {}
    PaneTextCheck(const PaneTextCheck&) = delete;
    PaneTextCheck& operator=(const PaneTextCheck&) = delete;

    // The short name of the language, as the sheets are named.
    static std::string LanguageCode(PaneHarness::Language language) {
        const char* codes[] = {"en", "fr", "de"};
        return codes[static_cast<int>(language)];
    }

    // The window's size, and the dark painting laid over the canvas view, under every
    // pane, hidden until a check shows it. Call once the harness has started.
    ::testing::AssertionResult LayDarkPainting() {
        CPGXBackdrop* backdrop = harness_.backdrop;
        if (!backdrop) return ::testing::AssertionFailure() << "no window";
        if (backdrop->GetWidth() != kWindowWidth || backdrop->GetHeight() != kWindowHeight)
            return ::testing::AssertionFailure() << "the window is " << backdrop->GetWidth() << " x "
                                                 << backdrop->GetHeight();
        CWidget* view = backdrop->FindById(kCanvasViewId);
        if (!view) return ::testing::AssertionFailure() << "no canvas view";
        auto* dark = new CCoWidget();
        if (dark->SetColour(kDarkPainting, 0) != kSuccess || view->AddChild(dark, 0) != kSuccess) {
            delete dark;
            return ::testing::AssertionFailure() << "the dark painting cannot be laid";
        }
        dark_ = dark;
        if (dark_->SetSize(kWindowWidth, kWindowHeight, 0) != kSuccess || dark_->SetPosition(0, 0, 0) != kSuccess ||
            dark_->SetVisible(0, 0) != kSuccess)
            return ::testing::AssertionFailure() << "the dark painting cannot be placed";
        return ::testing::AssertionSuccess();
    }

    // Checks the pane whose widgets hang under `root` as the window shows it now, and
    // adds what the window shows of it to the sheet. The texts of the resource ids in
    // `neverDimmed` (names a list shows at rest, not inactive parts) stand out whatever
    // opacity they are drawn at.
    void Check(const std::string& name, CWidget* root, const std::vector<uint32_t>& neverDimmed = {}) {
        ASSERT_NE(root, nullptr) << name;
        ASSERT_NE(dark_, nullptr) << "the dark painting is laid first";
        const zCRect window(-kDockTuck, -kDockTuck, kWindowWidth + kDockTuck, kWindowHeight + kDockTuck);
        const zCRect paneRect = WindowRect(root);
        EXPECT_TRUE(window.Contains(paneRect)) << name << " at " << Describe(paneRect);
        std::vector<CTxWidget*> texts;
        CollectTexts(root, root, &texts);
        const Picture& shown = Render(&onPaper_);
        sheet_.Add(shown, paneRect);
        (void)dark_->SetVisible(1, 0);
        const Picture& darkShown = Render(&onDark_);
        std::vector<CImWidget*> buttons;
        CollectButtonPictures(root, root, &buttons);
        for (CImWidget* button : buttons) ExpectInsideFrame(button, name);
        // Texts that touch run together.
        for (size_t a = 0; a < texts.size(); ++a)
            for (size_t b = a + 1; b < texts.size(); ++b) {
                if (!HasLetters(texts[a]->GetText().ToUTF8()) || !HasLetters(texts[b]->GetText().ToUTF8())) continue;
                zCRect one = WindowRect(texts[a]);
                const zCRect two = WindowRect(texts[b]);
                one.left -= 1;
                one.right += 1;
                EXPECT_TRUE((one & two).IsEmpty())
                    << name << " \"" << texts[a]->GetText().ToUTF8() << "\" at " << Describe(WindowRect(texts[a]))
                    << " runs into \"" << texts[b]->GetText().ToUTF8() << "\" at " << Describe(two);
            }
        for (CTxWidget* label : texts) {
            const std::string text = label->GetText().ToUTF8();
            if (!HasLetters(text)) continue;
            const std::string where = name + " \"" + text + "\" (" + std::to_string(label->resourceId) + ")";
            ExpectClearOfSiblings(label, root, where);
            const Extent extent = TextExtent(label);
            EXPECT_LE(extent.needed, extent.room) << where << " is wider than its box";
            const zCRect box = WindowRect(label);
            const zCRect inner(paneRect.left + kEdgeMargin, paneRect.top + kEdgeMargin, paneRect.right - kEdgeMargin,
                               paneRect.bottom - kEdgeMargin);
            EXPECT_TRUE(inner.Contains(box)) << where << " at " << Describe(box) << " touches the edge of the pane at "
                                            << Describe(paneRect);
            ExpectRoomOnItsFace(label, root, where);
            for (CWidget* holder = label->parent; holder && holder != root; holder = holder->parent)
                if (!WindowRect(holder).Contains(box)) {
                    ADD_FAILURE() << where << " at " << Describe(box) << " is cut by " << holder->resourceId << " at "
                                  << Describe(WindowRect(holder));
                    break;
                }
            zCRect seen = box;
            (void)seen.Intersect(paneRect);  // emptiness is tested below
            (void)seen.Intersect(zCRect(0, 0, kWindowWidth, kWindowHeight));
            const bool held = std::find(neverDimmed.begin(), neverDimmed.end(), label->resourceId) != neverDimmed.end();
            if (seen.right <= seen.left || seen.bottom <= seen.top || (!held && Dimmed(label, root))) continue;
            // Each rendering redraws every change since the last one, so a toggle needs no
            // rendering of its own.
            EXPECT_GE(LabelContrast(label, seen, darkShown), kLeastContrast) << where << " over the dark painting";
            (void)dark_->SetVisible(0, 0);
            EXPECT_GE(LabelContrast(label, seen, shown), kLeastContrast) << where << " over the paper";
            (void)dark_->SetVisible(1, 0);
        }
        (void)dark_->SetVisible(0, 0);
    }

    // Letters a pane draws as a picture of its own (a caption bent along an arc) rather
    // than as a text widget: the widget that draws them stands out from what is behind
    // them over the paper and over the dark painting.
    void CheckDrawnLetters(const std::string& name, CWidget* letters) {
        ASSERT_NE(letters, nullptr) << name;
        ASSERT_NE(dark_, nullptr) << "the dark painting is laid first";
        zCRect seen = WindowRect(letters);
        (void)seen.Intersect(zCRect(0, 0, kWindowWidth, kWindowHeight));
        ASSERT_FALSE(seen.IsEmpty()) << name;
        const Picture& shown = Render(&onPaper_);
        EXPECT_GE(LabelContrast(letters, seen, shown), kLeastContrast) << name << " over the paper";
        (void)dark_->SetVisible(1, 0);
        const Picture& darkShown = Render(&onDark_);
        EXPECT_GE(LabelContrast(letters, seen, darkShown), kLeastContrast) << name << " over the dark painting";
        (void)dark_->SetVisible(0, 0);
    }

    // What the pane shows its widgets under: its root, or for the popup manager the
    // widget of its first open menu, which hangs in the window on its own.
    static CWidget* ShownRoot(CBackdropPane* pane) {
        if (!pane) return nullptr;
        auto* popups = dynamic_cast<CKV2PopupManager*>(pane);
        // The menu on top: a submenu once one is open.
        if (popups && popups->openMenus.size > 0) return popups->openMenus.data[popups->openMenus.size - 1]->menuWidget;
        if (popups && popups->menus.size > 0) return popups->menus.data[0]->menuWidget;
        return pane->GetRootWidget();
    }

    // Writes the sheet of the panes checked so far; its path, or empty.
    std::string SaveSheet(const std::string& name) const { return sheet_.Save(name); }

private:
    // The window's pixels inside an area, read at window coordinates.
    struct Picture {
        std::vector<uint32_t> pixels;
        zCRect area;
        uint32_t At(int32_t x, int32_t y) const {
            return pixels[static_cast<size_t>(y - area.top) * (area.right - area.left) + (x - area.left)];
        }
    };

    // The panes side by side, each cut out of the window it was shown in.
    class Sheet {
    public:
        void Add(const Picture& window, zCRect area) {
            if (!area.Intersect(window.area)) return;
            const int32_t w = area.right - area.left;
            const int32_t h = area.bottom - area.top;
            if (x_ + w > kSheetWidth) {
                x_ = 0;
                y_ += rowHeight_ + kGap;
                rowHeight_ = 0;
            }
            // Only the pane's own pixels are kept, not the whole window it was shown in.
            Picture piece{{}, area};
            piece.pixels.reserve(static_cast<size_t>(w) * h);
            for (int32_t y = area.top; y < area.bottom; ++y) {
                const auto row = window.pixels.begin() + (static_cast<size_t>(y - window.area.top) *
                                                              (window.area.right - window.area.left) +
                                                          (area.left - window.area.left));
                piece.pixels.insert(piece.pixels.end(), row, row + w);
            }
            pieces_.push_back({std::move(piece), area, x_, y_});
            x_ += w + kGap;
            rowHeight_ = std::max(rowHeight_, h);
        }
        std::string Save(const std::string& name) const {
            const int32_t height = y_ + rowHeight_;
            if (height <= 0) return "";
            std::vector<uint32_t> pixels(static_cast<size_t>(kSheetWidth) * height, 0xFF808080u);
            for (const Piece& piece : pieces_)
                for (int32_t y = piece.area.top; y < piece.area.bottom; ++y) {
                    const int32_t w = piece.area.right - piece.area.left;
                    const auto from = piece.window.pixels.begin() + static_cast<size_t>(y - piece.area.top) * w;
                    const size_t to = static_cast<size_t>(piece.y + y - piece.area.top) * kSheetWidth + piece.x;
                    std::copy(from, from + w, pixels.begin() + to);
                }
            return PaneHarness::SavePicture(name, pixels, kSheetWidth, height);
        }

    private:
        static constexpr int32_t kSheetWidth = 2064;
        static constexpr int32_t kGap = 16;
        struct Piece {
            Picture window;
            zCRect area;
            int32_t x, y;
        };
        std::vector<Piece> pieces_;
        int32_t x_ = 0, y_ = 0, rowHeight_ = 0;
    };

    // How wide the laid-out text is and how much room its box gives it, along its lines.
    struct Extent {
        int32_t needed = 0;
        int32_t room = 0;
    };

    // The WCAG relative luminance of an 0xAARRGGBB pixel.
    static double Luminance(uint32_t pixel) {
        const auto channel = [](uint32_t value) {
            const double c = value / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel((pixel >> 16) & 0xFF) + 0.7152 * channel((pixel >> 8) & 0xFF) +
               0.0722 * channel(pixel & 0xFF);
    }
    static double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

    static zCRect WindowRect(CWidget* widget) {
        zCRect r = widget->bounds;
        if (widget->parent) widget->parent->RectToWindow(r);
        return r;
    }
    static std::string Describe(const zCRect& r) {
        std::ostringstream out;
        out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
        return out.str();
    }
    // The opacity the widget is drawn at under the pane's root: its own, scaled by each
    // ancestor's that passes its opacity down to its children (as the drawing walk does).
    static int32_t DrawnOpacity(CWidget* widget, CWidget* root) {
        std::vector<CWidget*> line;
        for (CWidget* w = widget; w; w = w->parent) {
            line.push_back(w);
            if (w == root) break;
        }
        int32_t passed = 255;
        int32_t drawn = 255;
        for (auto w = line.rbegin(); w != line.rend(); ++w) {
            drawn = EffectiveOpacity((*w)->GetOpacity(), passed);
            passed = (*w)->GetInheritOpacity() ? drawn : 255;
        }
        return drawn;
    }
    // Visible as far up as the pane's root, and drawn at some opacity.
    static bool Shows(CWidget* widget, CWidget* root) {
        for (CWidget* w = widget; w; w = w->parent) {
            if (!w->IsVisible()) return false;
            if (w == root) break;
        }
        return DrawnOpacity(widget, root) > 0;
    }
    static void CollectTexts(CWidget* widget, CWidget* root, std::vector<CTxWidget*>* texts) {
        for (int32_t i = 0; i < widget->GetChildCount(); ++i) {
            CWidget* child = widget->GetChildAt(i);
            if (auto* text = dynamic_cast<CTxWidget*>(child); text && Shows(text, root)) texts->push_back(text);
            CollectTexts(child, root, texts);
        }
    }
    // The pictures that take presses: the pane's buttons and handles.
    static void CollectButtonPictures(CWidget* widget, CWidget* root, std::vector<CImWidget*>* buttons) {
        for (int32_t i = 0; i < widget->GetChildCount(); ++i) {
            CWidget* child = widget->GetChildAt(i);
            auto* picture = dynamic_cast<CImWidget*>(child);
            // A text field is a picture too, but shows words, which the checks above hold;
            // the frame of the field being typed in is not hidden to be measured.
            if (picture && picture->GetImage() && !dynamic_cast<CTxImWidget*>(picture) && !picture->HasFocus() &&
                (picture->GetEventMask() & kEventLeftButton) && Shows(picture, root))
                buttons->push_back(picture);
            CollectButtonPictures(child, root, buttons);
        }
    }
    static bool Dimmed(CWidget* label, CWidget* root) { return DrawnOpacity(label, root) <= kDimmedOpacity; }
    static bool HasLetters(const std::string& text) {
        return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\n' && c != '\r'; });
    }
    static Extent TextExtent(CTxWidget* label) {
        const bool turned = label->GetRotation() == 1 || label->GetRotation() == 3;
        const int32_t across = turned ? label->GetHeight() : label->GetWidth();
        const int32_t down = turned ? label->GetWidth() : label->GetHeight();
        const zCString text = label->GetText();
        CTextRenderer* renderer = label->GetRenderer();
        if (label->GetWrap()) return {renderer->GetTextHeight(text.Data(), across), down};
        Extent extent{0, across};
        std::u16string line;
        const std::u16string whole(text.Data(), text.Data() + text.Length());
        for (size_t i = 0; i <= whole.size(); ++i) {
            if (i == whole.size() || whole[i] == u'\n' || whole[i] == u'\r') {
                extent.needed = std::max(extent.needed, renderer->GetTextWidth(line.c_str()));
                line.clear();
            } else {
                line.push_back(whole[i]);
            }
        }
        return extent;
    }

    // Renders the window (again wholly when `whole`, else what became dirty) and reads the
    // pixels inside `area` (within the window), or the whole window, into `picture`, whose
    // storage is kept from one reading to the next.
    const Picture& Render(Picture* picture, bool whole = true,
                          const zCRect& area = zCRect(0, 0, kWindowWidth, kWindowHeight)) {
        picture->area = area;
        EXPECT_TRUE(harness_.RenderWindowArea(area, &picture->pixels, whole));
        picture->pixels.resize(static_cast<size_t>(area.right - area.left) * (area.bottom - area.top), 0);
        return *picture;
    }
    Picture Render(bool whole, const zCRect& area) {
        Picture picture;
        (void)Render(&picture, whole, area);
        return picture;
    }

    // A text lies wholly on what is drawn beside it (a plate, a button's face) or keeps
    // the room of its line clear of it: a control half under it, such as a slider's
    // groove or knob, draws nothing between its line's top and the foot of its letters.
    void ExpectClearOfSiblings(CTxWidget* label, CWidget* root, const std::string& where) {
        CWidget* parent = label->parent;
        if (!parent) return;
        const zCRect box = WindowRect(label);
        zCRect seen = box;
        if (!seen.Intersect(zCRect(0, 0, kWindowWidth, kWindowHeight))) return;
        for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
            CWidget* other = parent->GetChildAt(i);
            if (other == label || dynamic_cast<CTxWidget*>(other) || !Shows(other, root)) continue;
            const zCRect r = WindowRect(other);
            // What lies within the text's columns and starts within its lines is drawn for
            // it (a link's underline); a picture reaching down into the text is not.
            const bool underText = r.left >= box.left && r.right <= box.right && r.top >= box.top;
            if (underText || r.Contains(box) || (r & seen).IsEmpty()) continue;
            const std::vector<int32_t> control = Ink(other, seen);
            if (std::any_of(control.begin(), control.end(), [](int32_t c) { return c >= kInkChange; }))
                ADD_FAILURE() << where << " at " << Describe(box) << " sits on " << other->resourceId << " at "
                              << Describe(r);
        }
    }
    // A button's picture on its pane's face lies inside the frame: each pixel it draws has
    // the face beneath it and around it, solid (the same over the paper and over the dark
    // painting), so that nothing of it runs into the frame's edge line or past it. A
    // button whose middle has no face beneath floats over the painting: no frame holds it.
    void ExpectInsideFrame(CImWidget* button, const std::string& name) {
        zCRect area = WindowRect(button);
        if (!area.Intersect(zCRect(0, 0, kWindowWidth, kWindowHeight))) return;
        const bool darkShown = dark_->IsVisible() != 0;
        const std::vector<int32_t> ink = Ink(button, area);
        // What `solid` reads: the button's area and its clearance, within the window.
        zCRect around(area.left - kFrameClearance, area.top - kFrameClearance, area.right + kFrameClearance,
                      area.bottom + kFrameClearance);
        (void)around.Intersect(zCRect(0, 0, kWindowWidth, kWindowHeight));  // holds `area`
        (void)button->SetVisible(0, 0);
        (void)dark_->SetVisible(0, 0);
        const Picture paper = Render(false, around);
        (void)dark_->SetVisible(1, 0);
        const Picture dark = Render(false, around);
        (void)dark_->SetVisible(darkShown ? 1 : 0, 0);
        (void)button->SetVisible(1, 0);
        const auto solid = [&](int32_t x, int32_t y) {
            if (x < 0 || y < 0 || x >= kWindowWidth || y >= kWindowHeight) return true;
            return paper.At(x, y) == dark.At(x, y);
        };
        if (!solid((area.left + area.right) / 2, (area.top + area.bottom) / 2)) return;
        size_t i = 0;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x, ++i) {
                if (ink[i] < kInkChange) continue;
                for (int32_t dy = -kFrameClearance; dy <= kFrameClearance; ++dy)
                    for (int32_t dx = -kFrameClearance; dx <= kFrameClearance; ++dx)
                        if (!solid(x + dx, y + dy)) {
                            ADD_FAILURE() << name << " button " << button->resourceId << " at "
                                          << Describe(WindowRect(button)) << " is cut by its pane's frame at (" << x
                                          << "," << y << ")";
                            return;
                        }
            }
    }

    // The framed face the text lies on: the nearest picture holding it, up to the pane's
    // root, whose corners fade out; null when none does, or when the text is a control's
    // (a button's label), which the control places.
    static CImWidget* FramedFaceUnder(CWidget* label, CWidget* root) {
        const zCRect box = WindowRect(label);
        for (CWidget* w = label->parent; w; w = w->parent) {
            if (w != root && (w->GetEventMask() & kEventLeftButton)) return nullptr;
            auto* face = dynamic_cast<CImWidget*>(w);
            CImage* image = face ? dynamic_cast<CImage*>(face->GetImage()) : nullptr;
            if (image && image->width == w->GetWidth() && image->height == w->GetHeight() &&
                WindowRect(w).Contains(box)) {
                CImNav nav(image, nullptr);
                const auto clear = [&](int32_t x, int32_t y) { return (nav.At(x, y) >> 24) < 128; };
                if (nav.valid && nav.width > 0 && nav.height > 0 && clear(0, 0) &&
                    clear(nav.width - 1, nav.height - 1))
                    return face;
            }
            if (w == root) break;
        }
        return nullptr;
    }
    // The text's letters keep kFaceMargin pixels of its framed face on every side: from
    // each row's first and last letter pixel, and each column's top and bottom one, the
    // face stays solid that far out.
    void ExpectRoomOnItsFace(CTxWidget* label, CWidget* root, const std::string& where) {
        CImWidget* face = FramedFaceUnder(label, root);
        if (!face) return;
        zCRect area = WindowRect(label);
        if (!area.Intersect(zCRect(0, 0, kWindowWidth, kWindowHeight))) return;
        CImNav nav(face->GetImage(), nullptr);
        const zCRect faceRect = WindowRect(face);
        const auto solid = [&](int32_t x, int32_t y) {
            x -= faceRect.left;
            y -= faceRect.top;
            return x >= 0 && y >= 0 && x < nav.width && y < nav.height && (nav.At(x, y) >> 24) >= 128;
        };
        // How far the face reaches from (x, y) along (dx, dy), up to the margin.
        const auto room = [&](int32_t x, int32_t y, int32_t dx, int32_t dy) {
            int32_t n = 0;
            while (n < kFaceMargin && solid(x + (n + 1) * dx, y + (n + 1) * dy)) ++n;
            return n;
        };
        const std::vector<int32_t> ink = Ink(label, area);
        const int32_t w = area.right - area.left;
        const int32_t h = area.bottom - area.top;
        const auto inked = [&](int32_t x, int32_t y) { return ink[static_cast<size_t>(y) * w + x] >= kInkChange; };
        int32_t least = kFaceMargin;
        zCPoint at(0, 0);
        const char* side = "";
        const auto keep = [&](int32_t x, int32_t y, int32_t dx, int32_t dy) {
            const int32_t r = room(area.left + x, area.top + y, dx, dy);
            if (r < least) {
                least = r;
                at = zCPoint(area.left + x, area.top + y);
                side = dx < 0 ? "left" : dx > 0 ? "right" : dy < 0 ? "top" : "bottom";
            }
        };
        for (int32_t y = 0; y < h; ++y) {
            int32_t first = -1, last = -1;
            for (int32_t x = 0; x < w; ++x) {
                if (!inked(x, y)) continue;
                if (first < 0) first = x;
                last = x;
            }
            if (first < 0) continue;
            keep(first, y, -1, 0);
            keep(last, y, 1, 0);
        }
        for (int32_t x = 0; x < w; ++x) {
            int32_t first = -1, last = -1;
            for (int32_t y = 0; y < h; ++y) {
                if (!inked(x, y)) continue;
                if (first < 0) first = y;
                last = y;
            }
            if (first < 0) continue;
            keep(x, first, 0, -1);
            keep(x, last, 0, 1);
        }
        EXPECT_GE(least, kFaceMargin) << where << " comes within " << least << " pixels of the " << side
                                      << " edge of its face " << face->resourceId << " at " << Describe(faceRect)
                                      << ", at (" << at.x << "," << at.y << ")";
    }

    // How much each pixel of the area changes when the widget is hidden: what it draws there.
    std::vector<int32_t> Ink(CWidget* widget, const zCRect& area) {
        const Picture with = Render(false, area);
        (void)widget->SetVisible(0, 0);
        const Picture without = Render(false, area);
        (void)widget->SetVisible(1, 0);
        return PixelChange(with.pixels, without.pixels);
    }

    // The contrast of the label's faintest glyph stroke against the median of its box:
    // the glyph pixels are those the label changes, its strokes those it changes at
    // least nine tenths as much as the most changed one (the edges' blends are left
    // out). 0 when the label changes nothing it shows.
    double LabelContrast(CWidget* label, const zCRect& box, const Picture& with) {
        (void)label->SetVisible(0, 0);
        const Picture without = Render(false, box);
        (void)label->SetVisible(1, 0);
        std::vector<uint32_t> shown;
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x) shown.push_back(with.At(x, y));
        std::vector<double> luminance;
        for (uint32_t pixel : shown) luminance.push_back(Luminance(pixel));
        const std::vector<int32_t> change = PixelChange(shown, without.pixels);
        const int32_t most = change.empty() ? 0 : *std::max_element(change.begin(), change.end());
        if (luminance.empty() || most == 0) return 0;
        std::vector<double> sorted = luminance;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        double worst = 1e9;
        for (size_t i = 0; i < change.size(); ++i)
            if (change[i] * 10 >= most * 9) worst = std::min(worst, Contrast(luminance[i], median));
        return worst;
    }

    PaneHarness& harness_;
    CCoWidget* dark_ = nullptr;
    // The whole window over the paper and over the dark painting, as the last check read it.
    Picture onPaper_;
    Picture onDark_;
    Sheet sheet_;
};
