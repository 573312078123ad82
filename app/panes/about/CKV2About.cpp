/*
 * Prepares the about pane once and then lays it out afresh each time it is shown. Setup fits the
 * texts to the interface language, draws the panel faces, binds the two buttons and records the
 * panels with their heights; the order of its AddPanel calls is the order of the column from top
 * to bottom. OnShowing paints the blurred window on the root, places the column from the recorded
 * heights and takes the focus and the mouse capture, which OnHiding gives back. Provider files,
 * read at the end of Setup, leave a logo panel for the layout and an address for the link button.
 */
#include "app/panes/about/CKV2About.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "app/core/app/CPGXApp.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/core/math/zMath.h"
#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;

// The logo panel's text stands in a panel this much taller than itself.
constexpr int32_t kLogoPanelExtra = 101;
// The panel layout value: a panel's own height.
constexpr uint32_t kPanelHeightSlot = 4;
// The information table's values end this far inside their panel: the face they keep
// from the frame is the face the prompts' texts keep.
constexpr int32_t kTableMargin = 15;

// Null covers three cases: no root, no widget with the id, or a widget that is not a text. Callers
// need just one test.
CTxWidget* TextOf(CWidget* root, uint32_t id) { return root ? dynamic_cast<CTxWidget*>(root->FindById(id)) : nullptr; }

// Ignores null and widgets that are not texts, so Setup can pass lookup results and whole child
// lists without testing them.
void SizeText(CWidget* widget, int32_t size) {
    if (auto* text = dynamic_cast<CTxWidget*>(widget)) (void)text->SetPixelSize(size, 1, 0);
}

// Lowers the widget by two pixels.
void Lower(CWidget* widget) {
    // The move is relative to the present position, so a second call would lower the widget by two
    // more.
    if (widget) (void)widget->SetY(widget->bounds.top + 2, 0);
}

// The highlight is the button's child at index 1, and the glow is the gradient effect on it.
// SetUpButton and OnButtonHover both look it up here, so they change the same effect.
CWidgetEffectBase* GlowOf(CWidget* button) {
    CWidget* highlight = button ? button->GetChildAt(1) : nullptr;
    return highlight ? highlight->FindEffect(kEffectTypeGradient) : nullptr;
}

// Only web addresses are handed to the desktop's opener.
bool IsWebAddress(const zCString& address) {
    const std::string text = address.ToUTF8();
    const auto starts = [&](const char* prefix) {
        const std::string p(prefix);
        if (text.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != p[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

}  // namespace

CKV2About::CKV2About() {
    rootResourceId = kAboutPaneId;
    // The root has to be an image widget: BlurBackground casts it to CImWidget and paints on its
    // image, and does nothing when the cast fails.
    rootKind = kPaneKindImage;
    modal = 1;
}

// Any failure leaves the panel with the face it had and is not reported.
void CKV2About::DrawPanelFace(CWidget* panel) {
    auto* face = dynamic_cast<CImWidget*>(panel);
    CImage* frame = CImage::FindOrCreateFromRes(kPromptFrameImageId, nullptr, nullptr);
    if (!face || !frame) return;
    // The image is brought to the widget's size first, because the frame is stretched to the image
    // and not to the widget.
    if (face->SizeImageToWidget() != kSuccess || !face->GetImage()) return;
    if (StretchImageNinePart(face->GetImage(), frame, 1) == kSuccess) (void)face->RefreshEffects(0);
}

// A missing panel is skipped and leaves no gap in the column.
void CKV2About::AddPanel(CWidget* panel) {
    if (!panel) return;
    DrawPanelFace(panel);
    // OnShowing spaces the column by this stored value, so a panel that grows after this call
    // would run into the one below it.
    panel->SetUserValue(kPanelHeightSlot, static_cast<uint32_t>(panel->GetHeight()));
    (void)panels.Add(panel);
}

// Fails with kResourceNotFound when the button, its highlight or the gradient is missing, before
// anything is changed. The glow starts at opacity 0, so the button is unlit until the pointer
// comes over it.
zResult CKV2About::SetUpButton(CWidget* button, CWidgetBinding& binding) {
    if (!button) return kResourceNotFound;
    CWidget* highlight = button->GetChildAt(1);
    CWidgetEffectBase* glow = GlowOf(button);
    if (!highlight || !glow) return kResourceNotFound;
    (void)highlight->ApplyEffect(glow, 0);
    (void)glow->SetOpacity(0, 0);
    if (const zResult result = SetUpPromptButton(this, button, binding, OnButtonHover, OnButtonPressed)) return result;
    CTimeStep* step = GlowStep(button);
    // The animated value starts at 0 to match the opacity set above. OnButtonHover passes this one
    // interval for both directions, so lighting up and fading take equally long.
    step->interval = 2.0f;
    step->easing = kEaseLinear;
    JumpStepTo(step, 0.0f);
    return kSuccess;
}

// Only the frame image and the two buttons are required; their failure ends the setup with an
// error. Other widgets that are not found are passed over.
zResult CKV2About::Setup() {
    // The callbacks are static, so the pane travels as an integer and OnKeyDown casts it back.
    rootBinding_.Bind<kCallbackKeyDown>(OnKeyDown, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys, 1);
    // The image is only tested here; DrawPanelFace looks it up again. Without this test a missing
    // frame would go unnoticed, since that method reports nothing.
    if (!CImage::FindOrCreateFromRes(kPromptFrameImageId, nullptr, nullptr)) return kCreateObjectError;
    const uint32_t language = InterfaceLanguageId();
    const bool japanese = language == kLanguageJapanese;

    // The title with the program's name.
    CWidget* titlePanel = rootWidget->FindById(kAboutTitlePanelId);
    if (CTxWidget* title = TextOf(rootWidget, kAboutTitleId)) {
        // The program's name is added to the text the widget already holds, so running Setup again
        // on the same widgets would add it twice.
        zCString text = title->GetText();
        text += PaneText(kAboutTitleTextId, 0);
        (void)title->SetText(text, 1, 0);
    }
    AddPanel(titlePanel);

    // The information table: the values in a column at the right, their labels ending
    // 10 pixels before it.
    if (CWidget* table = rootWidget->FindById(kAboutTablePanelId)) {
        const bool smaller =
            language == kLanguageDutch || language == kLanguageItalian || language == kLanguageSpanish || language == kLanguageRussian;
        // Ids 1121 to 1124 are the labels and 1125 to 1128 their values. In Japanese the values
        // get size 12, while the labels get 10 and are lowered.
        for (uint32_t id = 1121; id <= 1128; ++id) {
            CWidget* text = table->FindById(id);
            if (smaller) SizeText(text, 13);
            if (japanese) SizeText(text, id >= 1125 ? 12 : 10);
            if (japanese && id < 1125) Lower(text);
        }
        // Measured after the font sizes are set, so that the column fits the texts as they will be
        // drawn.
        int32_t widest = 0;
        for (uint32_t id = 1125; id <= 1128; ++id)
            if (CWidget* value = table->FindById(id)) widest = std::max(widest, value->GetWidth());
        const int32_t width = table->GetWidth();
        // With a table 400 wide and a widest value of 120, the values are set to x 265, so the
        // widest ends at 385, 15 before the edge. The labels are given 255. Label and value are
        // paired by i: 1121 with 1125, and so on.
        for (uint32_t i = 0; i < 4; ++i) {
            if (CWidget* value = table->FindById(1125 + i)) (void)value->SetX(width - widest - kTableMargin, 0);
            if (CWidget* label = table->FindById(1121 + i)) (void)label->SetX(width - widest - kTableMargin - 10, 0);
        }
        AddPanel(table);
    }

    if (CWidget* further = rootWidget->FindById(kAboutTextPanelId)) {
        AddPanel(further);
        if (japanese)
            for (int32_t i = 0; i < further->children.size; ++i) SizeText(further->children.data[i], 12);
    }

    CWidget* link = rootWidget->FindById(kAboutLinkId);
    // A null link makes SetUpButton fail, so the lines below are reached only with a link to work
    // on.
    if (const zResult result = SetUpButton(link, linkBinding_)) return result;
    if (CWidget* label = link->FindById(kAboutLinkLabelId)) {
        if (language == kLanguageGerman) SizeText(label, 12);
        if (japanese) {
            Lower(label);
            SizeText(label, 11);
        }
    }
    AddPanel(link);

    if (CWidget* version = rootWidget->FindById(kAboutVersionPanelId)) {
        if (CTxWidget* line = TextOf(version, kAboutVersionLineId)) {
            // The version number goes between the two fields of the line's own text: field 0, the
            // number, then field 1.
            zCString text = PaneText(kAboutVersionLineId, 0);
            text += PaneText(kAboutVersionTextId, 1);
            text += PaneText(kAboutVersionLineId, 1);
            (void)line->SetText(text, 1, 0);
        }
        if (CTxWidget* longText = TextOf(version, kAboutLongTextId)) {
            if (language == kLanguageFrench) (void)longText->SetY(5, 0);
            if (language == kLanguageGerman || language == kLanguageDutch || language == kLanguageItalian || language == kLanguageRussian)
                SizeText(longText, 12);
            if (language == kLanguageSpanish) SizeText(longText, 13);
            if (japanese) {
                (void)longText->SetY(0, 0);
                SizeText(longText, 11);
            }
            // The width is fixed and the height is measured for it, so this comes after the
            // language's font size is chosen. Automatic sizing is turned off so that the size set
            // here holds. An empty text still gets a height of 1.
            longText->SetAutoSize(0);
            (void)longText->SetWrap(1, 0, 0);
            const zCString text = longText->GetText();
            const int32_t height =
                longText->GetRenderer()->GetTextHeight(text.Data() ? text.Data() : u"", kAboutLongTextWidth);
            (void)longText->SetSize(kAboutLongTextWidth, std::max(1, height), 0);
            (void)longText->RenderText(0, 0);
        }
        AddPanel(version);
    }

    // Added last, so the close button stands at the bottom of the column.
    CWidget* close = rootWidget->FindById(kAboutCloseId);
    if (const zResult result = SetUpButton(close, closeBinding_)) return result;
    AddPanel(close);

    LoadProviderResources();
    return kSuccess;
}

// The result completes a key in the provider's string table, so the codes must match those keys:
// French gives "OEM_LogoString_FR". Unlisted languages use the English texts.
const char16_t* CKV2About::LanguageCode(uint32_t languageId) {
    switch (languageId) {
        case kLanguageEnglish: return u"EN";
        case kLanguageFrench: return u"FR";
        case kLanguageGerman: return u"DE";
        case kLanguageDutch: return u"NL";
        case kLanguageItalian: return u"IT";
        case kLanguageSpanish: return u"ES";
        case kLanguageJapanese: return u"JA";
        case kLanguageRussian: return u"RU";
        case kLanguageChinese: return u"CH";
        default: return u"EN";
    }
}

// Both files are optional and independent. With the strings alone the link still gets the
// provider's page; with the resources alone the logo panel appears with the text it was built
// with. Nothing is reported when either is absent.
void CKV2About::LoadProviderResources() {
    if (!gApplication) return;
    zCFile resources;
    zCFile strings;
    const bool haveResources =
        gApplication->OpenRelativeFile(resources, zCString(u"provider.zrf"), zCFile::kReadOnly, 0) == kSuccess;
    const bool haveStrings =
        gApplication->OpenRelativeFile(strings, zCString(u"provider.zsf"), zCFile::kReadOnly, 0) == kSuccess;
    std::unique_ptr<zCStringTable> table(haveStrings ? zCStringTable::Create(&strings, 1) : nullptr);
    const zCString code(LanguageCode(InterfaceLanguageId()));

    if (haveResources) {
        zCResourceDirectory directory;
        CImWidget* panel = nullptr;
        if (directory.Build(&resources) == kSuccess)
            panel = CImWidget::CreateFromResByName(zCString(u"OEM_LogoPane"), &resources, &directory);
        // A panel the root did not accept is deleted here, as nothing else holds it. Once added,
        // it is a child of the root and logoPanel merely points to it.
        if (panel && rootWidget->AddChild(panel, 0) != kSuccess) {
            delete panel;
            panel = nullptr;
        }
        logoPanel = panel;
    }
    if (logoPanel) {
        auto* text = dynamic_cast<CTxWidget*>(logoPanel->FindByName(zCString(u"OEM_Text")));
        if (text && table) {
            zCString key(u"OEM_LogoString_");
            key += code;
            const zCString words = table->GetStringFieldByKey(key, 0);
            // When the table has no words for this language, the text widget and the panel's
            // height stay as they were built.
            if (words.Length() > 0 && !IsMissingText(words)) {
                (void)text->SetFontName(u"KV2_Kabel", 0, 0);
                text->SetAutoSize(0);
                (void)text->SetWrap(1, 0, 0);
                (void)text->SetText(words, 0, 0);
                // The text is measured at its fixed width and the panel follows: a text 60 high
                // makes a panel 161 high.
                const int32_t height = text->GetRenderer()->GetTextHeight(words.Data(), kAboutProviderTextWidth);
                (void)text->SetSize(kAboutProviderTextWidth, std::max(1, height), 0);
                (void)text->RenderText(0, 0);
                (void)logoPanel->SetHeight(height + kLogoPanelExtra, 0);
            }
        }
        // Drawn after the height is settled, since the face takes the panel's size. The position
        // centres the panel on the left quarter line of the root; OnShowing repeats it once the
        // root has its real size.
        DrawPanelFace(logoPanel);
        (void)logoPanel->SetPosition(rootWidget->GetWidth() / 4 - logoPanel->GetWidth() / 2,
                                     rootWidget->GetHeight() / 2 - logoPanel->GetHeight() / 2, 0);
    }
    if (table) {
        const zCString page = table->GetStringFieldByKey(zCString(u"OEM_PurchasePage"), 0);
        if (page.Length() > 0 && !IsMissingText(page)) providerPage = page;
    }
}

// Answers 0 to every message; the buttons and keys work through the callbacks bound in Setup.
int32_t CKV2About::OnMessage(uint32_t, zCCmdTarget*, int64_t, int32_t) { return 0; }

void CKV2About::BlurBackground() {
    CBackdrop* window = BackdropOf(rootWidget);
    auto* face = dynamic_cast<CImWidget*>(rootWidget);
    if (!window || !window->offscreen || !face || !face->GetImage()) return;
    // A window of 1200 by 900 shrinks to 600 by 300. Blurring the small picture handles fewer
    // pixels, and the radius of 40 reaches 80 pixels across and 120 down once stretched back. The
    // lower limit of 1 keeps a tiny root from asking for an empty image.
    const int32_t w = std::max(1, rootWidget->GetWidth() / 2);
    const int32_t h = std::max(1, rootWidget->GetHeight() / 3);
    // Shrunk into a picture of its own: the window's image is never written.
    CImage small(w, h);
    if (!small.valid) return;
    {
        // The braces end both navigators before the blur works on the same small image.
        CImNav to(&small, nullptr);
        CImNav from(window->offscreen, nullptr);
        if (!to.valid || !from.valid || ScaleNav(&to, &from, 1) != kSuccess) return;
    }
    (void)BlurColour(&small, kAboutBlurRadius);
    CImNav to(face->GetImage(), nullptr);
    CImNav from(&small, nullptr);
    if (to.valid && from.valid && ScaleNav(&to, &from, 1) == kSuccess) (void)face->RefreshEffects(0);
}

zResult CKV2About::OnShowing(int32_t, int32_t redraw, intptr_t, intptr_t) {
    CBackdrop* window = BackdropOf(rootWidget);
    CWidget* parent = rootWidget->parent;
    // The order matters: the root takes its parent's size, then its image follows, and only then
    // is the blurred picture stretched over that image. All this happens before the root is made
    // visible.
    if (parent) (void)rootWidget->SetSize(parent->GetWidth(), parent->GetHeight(), 0);
    (void)rootWidget->SetPosition(0, 0, 0);
    (void)rootWidget->SizeImageToWidget();
    BlurBackground();
    const int32_t rw = rootWidget->GetWidth();
    const int32_t rh = rootWidget->GetHeight();

    if (CWidget* emblem = rootWidget->FindById(kAboutEmblemId)) {
        (void)emblem->SetVisible(1, 0);
        (void)emblem->SetX(rw / 2 - emblem->GetWidth() - kAboutColumnGap, 0);
    }
    if (CWidget* hidden = rootWidget->FindById(kAboutHiddenChildId)) (void)hidden->SetVisible(0, 0);

    // The gap is counted between panels only. Heights 100, 80 and 60 total 260; in a root 600 high
    // the column starts at 170, the panels stand at 170, 280 and 370, and the last ends at 430,
    // leaving 170 below as above.
    int32_t total = 0;
    for (int32_t i = 0; i < panels.size; ++i)
        total += static_cast<int32_t>(panels.data[i]->GetUserValue(kPanelHeightSlot)) + (i > 0 ? kAboutPanelGap : 0);
    int32_t y = rh / 2 - total / 2;
    for (int32_t i = 0; i < panels.size; ++i) {
        CWidget* panel = panels.data[i];
        (void)panel->SetPosition(rw / 2 + kAboutColumnGap, y, 0);
        y += static_cast<int32_t>(panel->GetUserValue(kPanelHeightSlot)) + kAboutPanelGap;
    }
    if (logoPanel)
        (void)logoPanel->SetPosition(rw / 4 - logoPanel->GetWidth() / 2, rh / 2 - logoPanel->GetHeight() / 2, 0);

    // Now and then a tube and its drop.
    RandomState random;
    SeedRandomFromTime(&random);
    // True for one of the sixteen values of the low four bits: 26 passes, 27 does not. It is drawn
    // anew at each showing, and a false result hides what an earlier showing may have revealed.
    const bool rare = (DrawRandom(random) & 15u) == 10u;
    CWidget* tube = rootWidget->FindById(kAboutTubeId);
    CWidget* drop = rootWidget->FindById(kAboutDropId);
    if (tube && panels.size > 0) {
        // The tube hangs on the first panel's corner and the drop on the tube, so the column must
        // be placed first, then the tube, then the drop.
        const zCRect& first = panels.data[0]->bounds;
        (void)tube->SetPosition(first.right - 54, first.top - 67, 0);
        (void)tube->SetVisible(rare ? 1 : 0, 0);
        if (drop) {
            (void)drop->SetPosition(tube->bounds.left + 37, tube->bounds.top + 61, 0);
            (void)drop->SetVisible(rare ? 1 : 0, 0);
        }
    }

    rootWidget->BringToFront(0);
    (void)rootWidget->SetVisible(1, 0);
    if (window) {
        // The focus brings the keys to OnKeyDown and the capture keeps the mouse with this pane.
        // OnHiding must undo both.
        rootWidget->TakeFocus(1);
        (void)window->PushCapture(rootWidget);
        if (redraw) (void)window->Present();
    }
    return kHandledResult;
}

zResult CKV2About::OnHiding(int32_t, int32_t redraw, int32_t, int32_t) {
    CBackdrop* window = BackdropOf(rootWidget);
    if (window) {
        ReleaseCapture(window);
        // The focus goes back to the window only if the root still has it, so a widget that took
        // it meanwhile keeps it.
        if (window->focusedWidget == rootWidget) window->TakeFocus(1);
    }
    (void)rootWidget->SetVisible(0, 0);
    (void)rootWidget->SetSize(1, 1, 0);
    if (window && redraw) (void)window->Present();
    return kHandledResult;
}

void CKV2About::OpenProviderPage() {
    const zCString page = providerPage.Length() > 0 ? providerPage : PaneText(kAboutPageTextId, 0);
    // Told as a page that could not be opened, whether the opener fails at once or later.
    const auto failed = [page] { ReportProblem(PaneText(kAboutOpenFailedId), page); };
    // An address that fails the test never reaches OpenURL, because || stops there; it is reported
    // just like a failed opening.
    if (!IsWebAddress(page) || OpenURL(page, failed) != kSuccess) failed();
}

int32_t CKV2About::OnKeyDown(uintptr_t data, CWidget* root, zHandledCell* handled, int32_t key) {
    *handled = reinterpret_cast<zHandledCell>(root);
    auto* pane = reinterpret_cast<CKV2About*>(data);
    if (key == kKeyReturn || key == kKeyEscape) (void)pane->Hide(1, 1, 0, 0);
    return 0;
}

int32_t CKV2About::OnButtonHover(uintptr_t, CWidget* button) {
    CTimeStep* step = GlowStep(button);
    CWidgetEffectBase* glow = GlowOf(button);
    if (!step || !glow) return 0;
    CBackdrop* window = BackdropOf(button);
    // Only the button itself counts as being under the pointer, not a child of it.
    const bool over = window && window->GetRolloverWidget() == button;
    // Moves the value toward 80 while the pointer is over the button and back when it is not. The
    // opacity is written only when it differs, so a button at rest is not changed again and again.
    const int32_t value = StepGlow(step, over, kAboutGlowLit, step->interval, step->interval);
    if (glow->GetOpacity() != value) (void)glow->SetOpacity(value, 1);
    return 0;
}

int32_t CKV2About::OnButtonPressed(uintptr_t data, CWidget* button, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(button);
    auto* pane = reinterpret_cast<CKV2About*>(data);
    // The watch is taken before tracking starts, because the pane may be gone when tracking ends.
    // Alive() is therefore asked before the pane is touched again. A press that tracking does not
    // confirm does nothing.
    const CLifeToken::Watch lives(pane->life_);
    if (!TrackPromptButton(pane, button, pane->life_) || !lives.Alive()) return 0;
    if (button->resourceId == kAboutLinkId) pane->OpenProviderPage();
    if (button->resourceId == kAboutCloseId) (void)pane->Hide(1, 1, 0, 0);
    return 0;
}
