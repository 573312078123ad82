// Every pane the program's pane factory makes, opened in English, French and German in
// the 1024 x 768 window: each text fits its box, each box stays inside its pane, each
// pane inside the window, and each text stands out from what is behind it (the WCAG
// contrast ratio of its faintest glyph stroke against the median of its box, at least
// 4.5:1) over the default paper and over a dark painting. The panes of each language
// are kept side by side in <build>/screenshots/every-pane-<language>.png.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CNumericEntry.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/panes/toolbox/CKV3Toolbox.h"
#include "app/tools/base/CToolBase.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"

namespace {

constexpr int32_t kWindowWidth = 1024;
constexpr int32_t kWindowHeight = 768;
constexpr double kLeastContrast = 4.5;
// The docked panes tuck the outer edge of their frame this far behind the window's edge.
constexpr int32_t kDockTuck = 6;
// A text keeps this far from its pane's edges (the frame).
constexpr int32_t kEdgeMargin = 4;
// The dark painting: what a night scene leaves around and under the panes.
constexpr uint32_t kDarkPainting = 0xFF1A1A1Eu;

// The WCAG relative luminance of an 0xAARRGGBB pixel.
double Luminance(uint32_t pixel) {
    const auto channel = [](uint32_t value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((pixel >> 16) & 0xFF) + 0.7152 * channel((pixel >> 8) & 0xFF) +
           0.0722 * channel(pixel & 0xFF);
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

zCRect WindowRect(CWidget* widget) {
    zCRect r = widget->bounds;
    if (widget->parent) widget->parent->RectToWindow(r);
    return r;
}

bool Inside(const zCRect& inner, const zCRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const zCRect& r) {
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return out.str();
}

// Visible as far up as the pane's root.
bool Shows(CWidget* widget, CWidget* root) {
    for (CWidget* w = widget; w; w = w->parent) {
        if (!w->IsVisible() || w->GetOpacity() == 0) return false;
        if (w == root) return true;
    }
    return true;
}

void CollectTexts(CWidget* widget, CWidget* root, std::vector<CTxWidget*>* texts) {
    for (int32_t i = 0; i < widget->GetChildCount(); ++i) {
        CWidget* child = widget->GetChildAt(i);
        if (auto* text = dynamic_cast<CTxWidget*>(child); text && Shows(text, root)) texts->push_back(text);
        CollectTexts(child, root, texts);
    }
}

// The program dims what cannot be used to this opacity or below (a disabled free button
// to 128; a disabled control, popup item or placeholder to 80); inactive parts need not
// stand out.
constexpr int32_t kDimmedOpacity = 128;

bool Dimmed(CWidget* label, CWidget* root) {
    for (CWidget* w = label; w && w != root; w = w->parent)
        if (w->GetOpacity() <= kDimmedOpacity) return true;
    return false;
}

bool HasLetters(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\n' && c != '\r'; });
}

// How wide the laid-out text is and how much room its box gives it, along its lines.
struct Extent {
    int32_t needed = 0;
    int32_t room = 0;
};

Extent TextExtent(CTxWidget* label) {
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

struct Picture {
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The panes of one language side by side, each cut out of the window it was shown in.
class Sheet {
public:
    void Add(const Picture& window, zCRect area) {
        area.left = std::max(area.left, 0);
        area.top = std::max(area.top, 0);
        area.right = std::min(area.right, window.width);
        area.bottom = std::min(area.bottom, window.height);
        if (area.right <= area.left || area.bottom <= area.top) return;
        const int32_t w = area.right - area.left;
        const int32_t h = area.bottom - area.top;
        if (x_ + w > kSheetWidth) {
            x_ = 0;
            y_ += rowHeight_ + kGap;
            rowHeight_ = 0;
        }
        pieces_.push_back({window, area, x_, y_});
        x_ += w + kGap;
        rowHeight_ = std::max(rowHeight_, h);
    }
    std::string Save(const std::string& name) const {
        const int32_t height = y_ + rowHeight_;
        if (height <= 0) return "";
        std::vector<uint32_t> pixels(static_cast<size_t>(kSheetWidth) * height, 0xFF808080u);
        for (const Piece& piece : pieces_)
            for (int32_t y = piece.area.top; y < piece.area.bottom; ++y)
                for (int32_t x = piece.area.left; x < piece.area.right; ++x)
                    pixels[static_cast<size_t>(piece.y + y - piece.area.top) * kSheetWidth + piece.x + x -
                           piece.area.left] = piece.window.At(x, y);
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

class EveryPaneTest : public ::testing::TestWithParam<PaneHarness::Language> {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        ASSERT_EQ(harness.backdrop->GetWidth(), kWindowWidth);
        ASSERT_EQ(harness.backdrop->GetHeight(), kWindowHeight);
        // The dark painting lies over the canvas view, under every pane.
        CWidget* view = harness.backdrop->FindById(kCanvasViewId);
        ASSERT_NE(view, nullptr);
        dark = new CCoWidget();
        ASSERT_EQ(dark->SetColour(kDarkPainting, 0), kSuccess);
        ASSERT_EQ(view->AddChild(dark, 0), kSuccess);
        ASSERT_EQ(dark->SetSize(kWindowWidth, kWindowHeight, 0), kSuccess);
        (void)dark->SetPosition(0, 0, 0);
        ASSERT_EQ(dark->SetVisible(0, 0), kSuccess);
    }

    Picture Render(bool whole = true) {
        Picture picture{harness.RenderWindow(whole), kWindowWidth, kWindowHeight};
        EXPECT_EQ(picture.pixels.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);
        picture.pixels.resize(static_cast<size_t>(kWindowWidth) * kWindowHeight, 0);
        return picture;
    }

    // The contrast of the label's faintest glyph stroke against the median of its box:
    // the glyph pixels are those the label changes, its strokes those it changes at
    // least nine tenths as much as the most changed one (the edges' blends are left
    // out). 0 when the label changes nothing it shows.
    double LabelContrast(CTxWidget* label, const zCRect& box, const Picture& with) {
        (void)label->SetVisible(0, 0);
        const Picture without = Render(false);
        (void)label->SetVisible(1, 0);
        (void)Render(false);
        std::vector<double> luminance;
        std::vector<int32_t> change;
        int32_t most = 0;
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x) {
                const uint32_t a = with.At(x, y);
                const uint32_t b = without.At(x, y);
                luminance.push_back(Luminance(a));
                int32_t c = 0;
                for (int shift : {0, 8, 16})
                    c = std::max(c, std::abs(static_cast<int32_t>((a >> shift) & 0xFF) -
                                             static_cast<int32_t>((b >> shift) & 0xFF)));
                change.push_back(c);
                most = std::max(most, c);
            }
        if (luminance.empty() || most == 0) return 0;
        std::vector<double> sorted = luminance;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        double worst = 1e9;
        for (size_t i = 0; i < change.size(); ++i)
            if (change[i] * 10 >= most * 9) worst = std::min(worst, Contrast(luminance[i], median));
        return worst;
    }

    // The pane's texts measured; the window it showed them in, for the sheet.
    void Check(const char* name, CWidget* root, Sheet* sheet) {
        ASSERT_NE(root, nullptr) << name;
        const zCRect window(-kDockTuck, -kDockTuck, kWindowWidth + kDockTuck, kWindowHeight + kDockTuck);
        const zCRect paneRect = WindowRect(root);
        EXPECT_TRUE(Inside(paneRect, window)) << name << " at " << Describe(paneRect);
        std::vector<CTxWidget*> texts;
        CollectTexts(root, root, &texts);
        const Picture shown = Render();
        sheet->Add(shown, paneRect);
        (void)dark->SetVisible(1, 0);
        const Picture darkShown = Render();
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
            const std::string where = std::string(name) + " \"" + text + "\" (" + std::to_string(label->resourceId) + ")";
            const Extent extent = TextExtent(label);
            EXPECT_LE(extent.needed, extent.room) << where << " is wider than its box";
            const zCRect box = WindowRect(label);
            const zCRect inner(paneRect.left + kEdgeMargin, paneRect.top + kEdgeMargin, paneRect.right - kEdgeMargin,
                               paneRect.bottom - kEdgeMargin);
            EXPECT_TRUE(Inside(box, inner)) << where << " at " << Describe(box) << " touches the edge of the pane at "
                                            << Describe(paneRect);
            for (CWidget* holder = label->parent; holder && holder != root; holder = holder->parent)
                if (!Inside(box, WindowRect(holder))) {
                    ADD_FAILURE() << where << " at " << Describe(box) << " is cut by " << holder->resourceId << " at "
                                  << Describe(WindowRect(holder));
                    break;
                }
            zCRect seen = box;
            seen.left = std::max(seen.left, std::max(paneRect.left, 0));
            seen.top = std::max(seen.top, std::max(paneRect.top, 0));
            seen.right = std::min(seen.right, std::min(paneRect.right, kWindowWidth));
            seen.bottom = std::min(seen.bottom, std::min(paneRect.bottom, kWindowHeight));
            if (seen.right <= seen.left || seen.bottom <= seen.top || Dimmed(label, root)) continue;
            EXPECT_GE(LabelContrast(label, seen, darkShown), kLeastContrast) << where << " over the dark painting";
            (void)dark->SetVisible(0, 0);
            (void)Render();
            EXPECT_GE(LabelContrast(label, seen, shown), kLeastContrast) << where << " over the paper";
            (void)dark->SetVisible(1, 0);
            (void)Render();
        }
        (void)dark->SetVisible(0, 0);
    }

    PaneHarness harness{GetParam()};
    RecordingTarget owner;
    CCoWidget* dark = nullptr;
};

// How each kind of pane is opened as the program opens it, with what it shows then.
struct Opening {
    CPaneKind kind;
    const char* name;
    std::function<CBackdropPane*(PaneHarness&, RecordingTarget&)> open;
    // Closed again before the next pane opens.
    bool close = true;
};

CBackdropPane* ShowPlain(PaneHarness& h, CPaneKind kind) {
    CBackdropPane* pane = h.backdrop->Pane(kind);
    if (pane && !pane->IsShown()) {
        EXPECT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
    }
    return pane;
}

// A work pane as a piece of work opens it, with the title of the string.
CBackdropPane* ShowWork(PaneHarness& h, CPaneKind kind, uint32_t titleId) {
    CBackdropPane* pane = h.backdrop->Pane(kind);
    zCString title = h.app.GetStringTable()->GetStringField(titleId, 0);
    if (pane) {
        EXPECT_EQ(pane->Show(0, 1, reinterpret_cast<intptr_t>(&title), 0, nullptr), kSuccess);
    }
    return pane;
}

const std::vector<Opening>& Openings() {
    static const std::vector<Opening> openings = {
        {CPaneKind::kMenuBar, "menu bar", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kMenuBar); }, false},
        {CPaneKind::kToolbox, "toolbox", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kToolbox); }, false},
        {CPaneKind::kToolPicker, "tool picker", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kToolPicker); }, false},
        {CPaneKind::kToolControls, "tool controls", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kToolControls); }, false},
        {CPaneKind::kColourPicker, "colour picker", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kColourPicker); }, false},
        {CPaneKind::kLayerStack, "layer stack", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kLayerStack); }, false},
        {CPaneKind::kCleanBrush, "clean brush",
         [](PaneHarness& h, RecordingTarget&) {
             // It rises for a brush without automatic cleaning while the pointer is over
             // the window.
             (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
             CBackdropPane* pane = h.backdrop->Pane(CPaneKind::kCleanBrush);
             int32_t autoClean = 0;
             if (pane) {
                 (void)pane->HandleMessage(kMsgToolChanged, nullptr, kToolOilBrush, 1);
                 (void)pane->HandleMessage(kMsgToolOptionFlag, nullptr, reinterpret_cast<intptr_t>(&autoClean), 1);
             }
             h.MoveTo(zCPoint(600, 300));
             return pane;
         }},
        {CPaneKind::kSwatchFloater, "swatches",
         [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kSwatchFloater); }},
        {CPaneKind::kPaperControls, "paper",
         [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kPaperControls); }},
        {CPaneKind::kTraceControls, "tracing controls",
         [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kTraceControls); }},
        {CPaneKind::kNewFile, "new painting",
         [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kNewFile); }},
        {CPaneKind::kGrainPicker, "grain picker",
         [](PaneHarness& h, RecordingTarget& owner) {
             CBackdropPane* pane = h.backdrop->Pane(CPaneKind::kGrainPicker);
             zCPoint at(400, 300);
             // It answers the pane that opened it.
             auto* paper = dynamic_cast<zCCmdTarget*>(h.backdrop->Pane(CPaneKind::kPaperControls));
             if (pane) {
                 EXPECT_EQ(pane->Show(0, 1, reinterpret_cast<intptr_t>(&at), 0, paper ? paper : &owner), kSuccess);
             }
             return pane;
         }},
        {CPaneKind::kSavePrompt, "save prompt",
         [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kSavePrompt); }},
        {CPaneKind::kStringPrompt, "text prompt",
         [](PaneHarness& h, RecordingTarget& owner) {
             CBackdropPane* pane = h.backdrop->Pane(CPaneKind::kStringPrompt);
             CStringPrompt::CStringPromptSetup record(0xB2D05F54u, zCPoint(300, 300), zCString(u"Untitled"), 0,
                                                      zCString(u""));
             if (pane) {
                 EXPECT_EQ(pane->Show(0, 1, reinterpret_cast<intptr_t>(&record), 0, &owner), kSuccess);
             }
             return pane;
         }},
        {CPaneKind::kNumericEntry, "numeric entry",
         [](PaneHarness& h, RecordingTarget& owner) {
             CBackdropPane* pane = h.backdrop->Pane(CPaneKind::kNumericEntry);
             static std::array<int32_t, kNumericWordCount> record{};
             record = {0, -1, 300, 200, 40, 0};
             if (pane) {
                 EXPECT_EQ(pane->Show(0, 1, reinterpret_cast<intptr_t>(record.data()), 0, &owner), kSuccess);
             }
             return pane;
         }},
        {CPaneKind::kPopupManager, "popup menu",
         [](PaneHarness& h, RecordingTarget& owner) {
             auto* popups = dynamic_cast<CKV2PopupManager*>(h.backdrop->Pane(CPaneKind::kPopupManager));
             if (popups) {
                 EXPECT_EQ(popups->ShowPopup(&owner, kToolboxTracingMenuId, 0, zCPoint(300, 200), 0, nullptr, 0, nullptr, 0),
                           kSuccess);
             }
             return static_cast<CBackdropPane*>(popups);
         }},
        {CPaneKind::kBusy, "busy",
         [](PaneHarness& h, RecordingTarget&) { return ShowWork(h, CPaneKind::kBusy, 0xB2D05F04u); }},
        {CPaneKind::kProgress, "progress",
         [](PaneHarness& h, RecordingTarget&) { return ShowWork(h, CPaneKind::kProgress, 0xB2D05F06u); }},
        {CPaneKind::kAbout, "about",
         [](PaneHarness& h, RecordingTarget&) {
             EXPECT_EQ(h.backdrop->ShowAboutPane(), kSuccess);
             // Its panels come in one after the other.
             h.RunFor(4000);
             return h.backdrop->Pane(CPaneKind::kAbout);
         }},
        {CPaneKind::kResize, "image size",
         [](PaneHarness& h, RecordingTarget&) {
             EXPECT_EQ(h.backdrop->ShowResizePane(0), kSuccess);
             return h.backdrop->Pane(CPaneKind::kResize);
         }},
        {CPaneKind::kResize, "canvas size",
         [](PaneHarness& h, RecordingTarget&) {
             EXPECT_EQ(h.backdrop->ShowResizePane(1), kSuccess);
             return h.backdrop->Pane(CPaneKind::kResize);
         }},
        {CPaneKind::kCustomColour, "custom colours",
         [](PaneHarness& h, RecordingTarget&) {
             EXPECT_EQ(h.backdrop->ShowCustomColourPane(), kSuccess);
             return h.backdrop->Pane(CPaneKind::kCustomColour);
         }},
        {CPaneKind::kFloatingColour, "floating colour",
         [](PaneHarness& h, RecordingTarget& owner) {
             const uint32_t colour = 0xFF336699u;
             (void)h.backdrop->ShowFloatingColour(nullptr, &colour, &owner);
             return h.backdrop->Pane(CPaneKind::kFloatingColour);
         }},
        {CPaneKind::kNumericColourPicker, "colour numbers",
         [](PaneHarness& h, RecordingTarget& owner) {
             EXPECT_EQ(h.backdrop->ShowNumericColourPicker(&owner, zCPoint(600, 500), 3, 0xFF336699u), kSuccess);
             return h.backdrop->Pane(CPaneKind::kNumericColourPicker);
         }},
        {CPaneKind::kLayerInfo, "layer information",
         [](PaneHarness& h, RecordingTarget&) {
             CBackdropPane* stack = h.backdrop->Pane(CPaneKind::kLayerStack);
             EXPECT_EQ(h.backdrop->ShowLayerInfo(0, dynamic_cast<zCCmdTarget*>(stack), zCPoint(700, 300)), kSuccess);
             return h.backdrop->Pane(CPaneKind::kLayerInfo);
         }},
        {CPaneKind::kLayerTransform, "layer transform",
         [](PaneHarness& h, RecordingTarget&) {
             EXPECT_EQ(h.backdrop->ShowLayerTransformPanel(0), kSuccess);
             return h.backdrop->Pane(CPaneKind::kLayerTransform);
         }},
    };
    return openings;
}

TEST_P(EveryPaneTest, EveryTextFitsItsBoxAndItsPaneAndStandsOutFromWhatIsBehindIt) {
    const char* names[] = {"en", "fr", "de"};
    const std::string language = names[static_cast<int>(GetParam())];
    // The window as the program starts, with its docked panes.
    EXPECT_FALSE(harness.SavePaneShot("every-pane-window-" + language).empty());
    Sheet sheet;
    for (int32_t k = 0; k < kPaneKindCount; ++k) {
        const auto kind = static_cast<CPaneKind>(k);
        if (!harness.factory.Provides(kind)) continue;
        bool listed = false;
        for (const Opening& opening : Openings()) {
            if (opening.kind != kind) continue;
            listed = true;
            SCOPED_TRACE(opening.name);
            CBackdropPane* pane = opening.open(harness, owner);
            ASSERT_NE(pane, nullptr) << opening.name;
            harness.RunFor(1500);
            // The popup manager shows its menus in widgets of their own.
            auto* popups = dynamic_cast<CKV2PopupManager*>(pane);
            CWidget* root = pane->GetRootWidget();
            if (popups && popups->menus.size > 0) root = popups->menus.data[0]->menuWidget;
            EXPECT_TRUE(popups || pane->IsShown()) << opening.name;
            Check(opening.name, root, &sheet);
            if (popups) (void)harness.KeyDown(27);
            if (opening.close && pane->IsShown()) (void)pane->Hide(0, 1, 0, 0);
            harness.RunFor(500);
        }
        if (!listed && kind != CPaneKind::kReference) ADD_FAILURE() << "pane kind " << k << " is not opened here";
    }
    EXPECT_FALSE(sheet.Save("every-pane-" + language).empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryPaneTest,
                         ::testing::Values(PaneHarness::Language::kEnglish, PaneHarness::Language::kFrench,
                                           PaneHarness::Language::kGerman));

}  // namespace
