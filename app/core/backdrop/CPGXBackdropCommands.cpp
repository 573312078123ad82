// The main backdrop's smaller services: the tracing image, the language choice, the
// help documents and the web page, the window title, the layer and stencil helpers, the
// walking sprite, and the update and swatch helpers of the application and backbone.

#include <cmath>
#include <numbers>
#include <optional>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/FileReports.h"
#include "app/core/stencil/CStencilHandle.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "app/core/update/CUpdateService.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zCFileDlg.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/transform/DrawRotatedImage.h"
#include "framework/platform/CAppBase.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/ShellAlerts.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// Strings of these services.
constexpr uint32_t kApplicationFolderId = 0xB2D05E01;
constexpr uint32_t kWebPageAddressId = 0xB2D05E1C;
constexpr uint32_t kDocumentFailedId = 0xB2D05F2B;
constexpr uint32_t kTracingDialogFailedId = 0xB2D05F2C;
constexpr uint32_t kWebPageFailedId = 0xB2D05F2D;
constexpr uint32_t kWebPageFailedTitleId = 0xB2D05E19;
constexpr uint32_t kHelpDocumentId = 0xB2D05F8F;
constexpr uint32_t kSecondDocumentId = 0xB2D05F90;
constexpr uint32_t kLanguageFileId = 0xB2D05F9C;
constexpr uint32_t kLanguageWriteFailedId = 0xB2D05FA7;
// The language file not written: ^1 its path, ^2 why.
constexpr uint32_t kLanguageNotWrittenId = 0xB2D06440;
// Said when the help document is there but no program could open it.
constexpr uint32_t kNoViewerId = 0xB2D061B0;
// Said when a step of the history cannot be undone or redone.
constexpr uint32_t kUndoFailedId = 0xB2D06203;
constexpr uint32_t kRedoFailedId = 0xB2D06204;
// Language menu items, and the notice each choice shows.
constexpr uint32_t kFrenchItemId = 0xB2D05F93;
constexpr uint32_t kGermanItemId = 0xB2D05F94;
constexpr uint32_t kEnglishNoticeId = 0xB2D05F9D;
constexpr uint32_t kGermanNoticeId = 0xB2D05F9E;
constexpr uint32_t kFrenchNoticeId = 0xB2D05F9F;
// The tracing images below the application's and the user's folders.
constexpr char16_t kTracingFolder[] = u"Resources:Tracing Images:";
// The open dialog offers the read-write image types, PNG preselected.
constexpr eFileType kPngType = static_cast<eFileType>(5);
// The walking sprite's picture.
constexpr uint32_t kSpriteImageId = 54301;

bool IsMissingText(const zCString& text) { return text.Length() >= 2 && text[0] == u'%' && text[1] == u'%'; }

// A path the program names relative to its folder: "Resources:" is the folder of the
// shipped resources, anything else lies below the contents folder; ':' separates.
zCString ApplicationPath(const zCString& relative) {
    zCString rest = relative;
    std::string base;
    constexpr int32_t kResourcesLength = 10;  // "Resources:"
    auto* app = dynamic_cast<CAppBase*>(gApplication.Get());
    if (app && rest.Length() >= kResourcesLength && rest.Left(kResourcesLength).Equals("Resources:")) {
        base = app->GetResourcesFolder() + "/";
        rest = rest.Mid(kResourcesLength);
    } else {
        base = GetAppBasePath(0).ToUTF8();
    }
    zCString path;
    path.AssignUTF8(base);
    for (int32_t i = 0; i < rest.Length(); ++i) path.Append(rest[i] == u':' ? u'/' : rest[i]);
    return path;
}

// The user's support folder for the program, made when missing; empty when there is
// none or it cannot be made.
zCString SupportFolder() {
    zCFolderRef folder;
    if (MakeAppSupportFolder(folder) != kSuccess) return zCString(u"");
    if (folder.Append(PresetStringField(kApplicationFolderId)) != kSuccess || folder.Create() != kSuccess)
        return zCString(u"");
    return folder.GetPath();
}

// Opens the document named by the string with its program; failures are reported. A
// document that is there and still not shown had no program to show it: that is what
// the user is told, not that the file is missing, when the opener fails at once or
// seconds later (a busy machine's finds no program then); nothing waits for it.
void LaunchDocument(uint32_t nameId) {
    const zCString path = ApplicationPath(PresetStringField(nameId));
    const zResult r = LaunchPath(path, [] { ReportAppError(kNotImplemented, kNoViewerId); });
    if (r == kSuccess) return;
    if (path.Length() > 0 && zCFRef(path).Exists()) {
        ReportAppError(kNotImplemented, kNoViewerId);
        return;
    }
    ReportAppError(r, kDocumentFailedId);
}

// The web page that could not be opened, titled as such, with where else to turn.
void ReportWebPageFailed() {
    ReportProblem(PresetStringField(kWebPageFailedTitleId), PresetStringField(kWebPageFailedId));
}

}  // namespace

// ---- the tracing image ----

zCString CPGXBackdrop::UserTracingFolder() {
    zCString support = SupportFolder();
    if (support.Length() == 0) return support;
    zCFolderRef folder(support);
    if (folder.Append(zCString(kTracingFolder)) != kSuccess) return zCString(u"");
    return folder.GetPath();
}

zResult CPGXBackdrop::ChooseTracingImage() {
    const zCString userFolder = UserTracingFolder();
    if (userFolder.Length() > 0) {
        zCFolderRef user(userFolder);
        // The shipped tracing images are copied once, when the user's folder is made.
        if (!user.Exists() && user.Create() == kSuccess && user.Exists()) {
            zCFolderRef shipped(ApplicationPath(zCString(kTracingFolder)));
            if (shipped.Exists()) {
                zCArray<zCFRef*> files;
                (void)ListFolderContents(shipped, &files, nullptr);  // no listing: no shipped images are offered
                for (int32_t i = 0; i < files.size; ++i) {
                    (void)CopyFileToFolder(*files.data[i], user, true);
                    delete files.data[i];
                }
            }
        }
    }

    zCFTypeList types;
    BuildFileTypeList(types, kFirstReadWriteType, kPngType);
    (void)types.SetSelectedType(kPngType);  // a type the list lacks leaves its first one selected
    zCFileDlg dialog;
    // The dialog opens in the user's folder.
    zCString chosen = userFolder;
    zResult asked = kSuccess;
    {
        // The window is drawn again once the dialog has closed, not while it is up.
        CBackdropStateGuard held(this);
        asked = dialog.RunOpenDialog(chosen, &types);
    }
    if (asked == kHandledResult) return kSuccess;
    if (asked != kSuccess) {
        ReportAppError(asked, kTracingDialogFailedId);
        return kSuccess;
    }
    const zCFRef file(chosen);
    // Weighed from its header in place of the tracing image there is; a file that cannot
    // be opened is the loader's to refuse. One that takes a while is read under the busy
    // ring, as a reference is.
    std::optional<zCProgress> busy;
    {
        zCFile stream;
        if (OpenFileAtPath(stream, file, zCFile::kReadOnly) == kSuccess) {
            if (RefusesPictureAt(PaintingPicture::kTracing, stream, false, &file)) return kSuccess;
            ShowBusyFor(stream, PaintingPicture::kTracing, busy);
        }
    }
    // The image is read and placed whole before the window is drawn again.
    CBackdropStateGuard placing(this);
    if (const int32_t r = Send(MsgTo::kBackbone, kMsgLoadTracingImage, this, &file)) {
        busy.reset();
        ReportPictureProblem(r, file, FileProblem::kTooLargeForTracing);
        return kSuccess;
    }
    float scale = 0.5f;
    zCPoint offset(0, 0);
    Send(MsgTo::kBackbone, kMsgTracingScale, this, &scale);
    Send(MsgTo::kBackbone, kMsgTracingOffset, this, &offset);
    Send(MsgTo::kBackbone, kMsgShowTracingImage, this, 1);
    return kSuccess;
}

// ---- the language ----

zResult CPGXBackdrop::SetLanguage(uint32_t itemId) {
    const auto fail = [](zResult code) {
        ::ReportError(code, PresetStringField(kLanguageWriteFailedId).ToSystemCString());
        return kSuccess;
    };
    zCFolderRef folder;
    if (const zResult r = MakePreferencesFolder(folder)) return fail(r);
    if (const zResult r = folder.Append(zCString(u"Tessivar"))) return fail(r);
    if (const zResult r = folder.Create()) return fail(r);
    if (const zResult r = folder.Append(PresetStringField(kApplicationFolderId))) return fail(r);
    if (const zResult r = folder.Create()) return fail(r);
    zCString path = folder.GetPath();
    path += PresetStringField(kLanguageFileId);

    uint32_t nameId = kFirstLanguageId;
    uint32_t noticeId = kEnglishNoticeId;
    if (itemId == kFrenchItemId) {
        nameId = kLanguageFrench;
        noticeId = kFrenchNoticeId;
    } else if (itemId == kGermanItemId) {
        nameId = kLanguageGerman;
        noticeId = kGermanNoticeId;
    }

    // Written beside the file and renamed over it, so a failure keeps the old choice; it
    // is told with the file's place and the system's reason.
    const zCFPath target(path);
    zCFile file;
    zCSaveBeside beside;
    zResult written = beside.Begin(target, file);
    if (written == kSuccess) written = file.WriteU16(0xFEFF);
    if (written == kSuccess) written = file.WriteString(PresetStringField(nameId), 1);
    if (written == kSuccess) written = beside.Commit(file);
    if (written != kSuccess) {
        ReportOwnFileWriteProblem(written, target, kLanguageNotWrittenId);
        return kSuccess;
    }
    // Reporting is the last step: there is nothing to report its failure to. The notice
    // is written in the language chosen, and so is its headline, field 1 beside it.
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    const zCString headline = table ? table->GetStringField(noticeId, 1) : StringTableErrorText();
    (void)ShowPlainAlert(PresetStringField(noticeId), headline);
    return kSuccess;
}

// ---- documents, the web page and the title ----

zResult CPGXBackdrop::OpenHelpDocument() {
    LaunchDocument(kHelpDocumentId);
    return kSuccess;
}

zResult CPGXBackdrop::OpenSecondDocument() {
    LaunchDocument(kSecondDocumentId);
    return kSuccess;
}

zResult CPGXBackdrop::OpenWebPage() {
    // Nothing waits for the browser: one that fails, at once or seconds later, is told
    // from the heartbeat.
    if (OpenURL(PresetStringField(kWebPageAddressId), ReportWebPageFailed) != kSuccess) ReportWebPageFailed();
    return kSuccess;
}

zResult CPGXBackdrop::UpdateWindowTitle() {
    CProjectInfo* project = nullptr;
    Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project);
    zCString title;
    if (project) {
        title = project->name;
    } else {
        title = PresetStringField(kApplicationFolderId);
        if (IsMissingText(title)) title = zCString(u"Kelvran");
    }
    if (CWindowBase* current = GetCurrentWindow()) current->SetTitle(title);
    return kSuccess;
}

// ---- layers and stencils ----

int32_t CPGXBackdrop::LayerToStencil(int32_t layerIndex) {
    CStencilFromLayerRequest request;
    request.layerIndex = layerIndex;
    request.recordUndo = 1;
    return Send(MsgTo::kBackbone, kMsgStencilFromLayer, this, &request);
}

CStencilHandle* CPGXBackdrop::AddStencilAt(const zCPoint& position) {
    if (!stencilStore) return nullptr;
    CStencilHandle* stencil = stencilStore->AddStencilAt(1, 1, position);
    // The stencil travels in the parameter: it is no command target of its own.
    if (stencil) Send(MsgTo::kBackbone, kMsgRecordStencilAdded, nullptr, stencil);
    return stencil;
}

zResult CPGXBackdrop::ShowAllStencils(int32_t visible) {
    Send(MsgTo::kBackbone, kMsgRecordStencils, this, nullptr);
    int32_t count = 0;
    Query(MsgTo::kRoot, kMsgStencilCount, this, &count);
    {
        CBackdropStateGuard held(this);
        for (int32_t i = 0; i < count; ++i) {
            CStencilQuery query;
            query.key = i;
            if (Query(MsgTo::kRoot, kMsgStencilAt, this, &query) != kSuccess || !query.stencil) return kSuccess;
            query.stencil->SetVisible(visible, 0);
        }
    }
    (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CPGXBackdrop::SelectLayer(int32_t index, int32_t flag) {
    int32_t count = 0;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgLayerCount, this, &count)) return r;
    if (index < 0 || index >= count) return kHandledResult;
    int32_t current = 0;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgSelectLayer, this, &current)) return r;
    if (current == index) return kSuccess;
    CBackdropStateGuard held(this);
    if (flag) held.Restore();
    const int32_t r = Send(MsgTo::kBackbone, kMsgSelectLayer, this, &index);
    held.Restore();
    return r;
}

zResult CPGXBackdrop::SelectAdjacentLayer(int32_t up, int32_t flag) {
    int32_t current = 0;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgSelectLayer, this, &current)) return r;
    const zResult r = SelectLayer(up ? current + 1 : current - 1, flag);
    return r == kHandledResult ? kSuccess : r;
}

// ---- the walking sprite ----

void CPGXBackdrop::StopWalkingSprite() {
    sprite_.Stop();
    (void)InvalidateBounds(1);  // repainting is best effort: a missed mark is redrawn with the next change
}

zResult CPGXBackdrop::StepWalkingSprite() {
    CWalkingSprite::Step step;
    if (!sprite_.Advance(static_cast<float>(GetWidth()), static_cast<float>(GetHeight()), &step)) return kSuccess;
    const zCFPoint p = step.at;
    const zCFPoint d = step.leg;

    CImage* sprite = CImage::FindOrCreateFromRes(kSpriteImageId, nullptr, nullptr);
    CImage* colours = CImage::FindOrCreateFromRes(sprite_.ColourId(), nullptr, nullptr);
    if (!sprite || !colours) {
        StopWalkingSprite();
        return kSuccess;
    }

    uint32_t colour = backgroundColour;
    Query(MsgTo::kBackbone, kMsgColourQuery, this, &colour);
    CImNav colourNav(colours, nullptr);
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    if (colourNav.valid && colourNav.First() && width > 0 && height > 0) {
        const int64_t iw = static_cast<int64_t>(colours->width) << 16;
        const int64_t ih = static_cast<int64_t>(colours->height) << 16;
        const int64_t s = std::max(iw / width, ih / height);
        const int64_t x = std::llround(static_cast<double>(s) * p.x) + (iw - width * s) / 2;
        const int64_t y = std::llround(static_cast<double>(s) * p.y) + (ih - height * s) / 2;
        if (x >= 0 && y >= 0 && (x >> 16) < width && (y >> 16) < height && x <= INT32_MAX && y <= INT32_MAX) {
            CPixel sample = 0;
            CImage::SampleBilinear(sample, &colourNav, static_cast<int32_t>(x), static_cast<int32_t>(y));
            CPixel blended = colour;
            BlendPixelOver(blended, sample);
            colour = blended;
        }
    }

    CImNav spriteNav(sprite, nullptr);
    if (spriteNav.valid && spriteNav.First()) {
        for (int32_t row = 0; row < spriteNav.height; ++row)
            for (int32_t column = 0; column < spriteNav.width; ++column) {
                CPixel& pixel = spriteNav.At(column, row);
                pixel = (pixel & 0xFF000000u) | (colour & 0x00FFFFFFu);
            }
    }

    if (offscreen && offscreen->width > 0 && offscreen->height > 0) {
        const float angle = -0.5f * std::numbers::pi_v<float> - std::atan2(d.y, d.x);
        zCRect covered;
        if (DrawRotatedImageOver(offscreen, sprite, angle, 1.0f, p.x / static_cast<float>(offscreen->width),
                                 p.y / static_cast<float>(offscreen->height), covered) == kSuccess &&
            !covered.IsEmpty())
            ShowSpriteArea(covered);
    }
    sprite_.Moved(step);
    return kSuccess;
}

// The sprite goes straight to the window: the covered rectangle of the off-screen image
// is shown on the window's surface.
void CPGXBackdrop::ShowSpriteArea(const zCRect& area) {
    CWidgetShell* shell = GetWidgetShell();
    host::Surface* surface = shell && window ? shell->GetWindowSurface(window) : nullptr;
    if (!surface || !surface->BeginDrawing()) return;
    const zCPoint at(area.left, area.top);
    // repainting is best effort: a missed mark is redrawn with the next change
    (void)offscreen->DrawToContext(surface, &area, &at);
    surface->EndDrawing();
}

// ---- for the application and the backbone ----

zResult CPGXBackdrop::RunUpdateIdle(CPGXBackbone* backbone) {
    // a pass reports its failures through its own handlers; the loop goes on
    if (backbone) (void)backbone->RunUpdateIdle();
    return kSuccess;
}

zResult CPGXBackdrop::StartUpdateCheck(CPGXBackbone* backbone) {
    if (!backbone) return kBadParameter;
    backbone->SetUpdateRunning(1);
    CUpdateService* update = GetUpdateService();
    return update ? update->RequestUpdateInfo() : kCreateObjectError;
}

zResult CPGXBackdrop::GetSwatchEntry(CPGXBackbone* backbone, CSwatchInfo* record) {
    if (!record) return kSuccess;
    const CSwatchInfo* swatch = nullptr;
    if (backbone && record->index >= 0 && record->index < backbone->GetSwatches().Count())
        swatch = backbone->GetSwatches().At(record->index);
    record->colour = swatch ? swatch->colour : CSwatchInfo::kEmptyColour;
    return record->name.Assign(swatch ? swatch->name : zCString(CSwatchInfo::UnnamedText()));
}

zResult CPGXBackdrop::StepHistory(zCCmdTarget* sender, int32_t backwards) {
    const zResult r = Send(MsgTo::kBackbone, backwards ? kMsgUndo : kMsgRedo, sender);
    // Nothing to undo or redo is no failure to tell.
    if (r != kSuccess && r != kHandledResult) ReportAppError(r, backwards ? kUndoFailedId : kRedoFailedId);
    return r;
}
