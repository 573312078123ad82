// The main backdrop's file commands: saving and opening paintings, opening and
// importing images, the image and PNG exports, stencil images and reference images.
// The backdrop asks for the file and guards unsaved work; the backbone reads and writes
// the painting. Every file the backdrop writes itself goes to a new file beside its
// target that replaces the target only once it is whole.

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/FileProgress.h"
#include "app/core/file/FileReports.h"
#include "app/core/file/PaintingFile.h"
#include "app/core/backdrop/PaneRoles.h"
#include "app/core/file/PaintingPictures.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/layer/CSystemLayerClipboard.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zCFile.h"
#include "framework/host/codecs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/shell/CAppMac.h"

namespace {

// Texts of the commands' reports.
constexpr uint32_t kSaveFailedId = 0xB2D05F29;
constexpr uint32_t kImageWriteFailedId = 0xB2D05F2E;
constexpr uint32_t kFileOpenFailedId = 0xB2D05F2F;
constexpr uint32_t kDocumentOpenFailedId = 0xB2D05E14;
constexpr uint32_t kReferenceFailedId = 0xB2D05E16;
constexpr uint32_t kLayerImageFailedId = 0xB2D05E41;

constexpr uint32_t kOpeningTitleId = 0xB2D05F05;
constexpr uint32_t kImportingTitleId = 0xB2D062C0;
// The built-in type "All Image Files.".
constexpr eFileType kAllImageFiles = static_cast<eFileType>(5);
// An image opened as a painting is at least this wide and high.
constexpr int32_t kMinimumPaintingSide = 50;
// The position that places a stencil under the pointer; it records no undo step.
const zCPoint kUnderPointer(-2, -2);
// The four files of the maps export: colour, relief, gloss, sheen.
const char16_t* const kMapSuffixes[] = {u"", u"_bm", u"_sh", u"_rf"};
// From about this many pixels a picture takes long enough to decode, and to become a
// pane or a stencil, that the busy ring tells the user the program is at work.
constexpr int64_t kBusyPicturePixels = 4'000'000;

// The title of a layer's image that could not be made: memory's when memory ran out.
zResult LayerImageFailure(int32_t rendered) {
    return rendered == kOutOfMemory ? zResult(kOutOfMemory) : zResult(kCreateObjectError);
}

// Reports with the string's text through the framework's reporter.
// Whether a picture of this size can open as a painting: no side beyond the largest
// painting's, and a display image whose bytes the canvas can count.
bool FitsAPainting(int64_t width, int64_t height) {
    return width <= CPGXBackbone::kMaxCanvasSide && height <= CPGXBackbone::kMaxCanvasSide &&
           width * height * 4 <= INT32_MAX;
}

// The picture's size weighed from its header before anything is decoded: false, the
// user told, for one too large to become a painting, or whose decoder would hold more
// beside its pixels (as 32-bit pixels, as a layer takes them) than a painting's pictures
// and their decoder together may take.
bool WeighPicture(const zCFRef& file) {
    int64_t width = 0;
    int64_t height = 0;
    int64_t work = 0;
    zCFile stream;
    zResult sized = OpenFileAtPath(stream, file, zCFile::kReadOnly);
    if (sized == kSuccess)
        sized = CPaintingPictures::ReadDecodeCost(stream, PaintingPicture::kReference, width, height, work);
    const PaintingLimits& limits = CurrentPaintingLimits();
    if (sized == kOutOfRange || (sized == kSuccess && !FitsAPainting(width, height))) {
        ReportFileProblem(kInvalidFile, file, false, FileProblem::kTooLarge);
        return false;
    }
    if (sized == kSuccess && work > limits.budget + limits.decodeAllowance) {
        ReportFileProblem(kInvalidFile, file, false, FileProblem::kDecodeTooLarge);
        return false;
    }
    return true;
}

void ReportWithText(zResult code, uint32_t stringId) {
    ::ReportError(code, PresetStringField(stringId).ToSystemCString());
}

// The read-write image types, then "All Image Files."; `preselect` names the type the
// dialog starts on (empty: "All Image Files.").
void BuildImageTypeList(zCFTypeList& list, bool withAllImages, const char16_t* preselect) {
    if (withAllImages) {
        BuildFileTypeList(list, kFirstReadWriteType, kAllImageFiles);
        (void)list.SetSelectedType(kAllImageFiles);  // a type the list lacks leaves its first one selected
    } else {
        (void)AddFileTypesToList(list, kFirstReadWriteType);  // no memory: the list offers fewer types
    }
    // a type the list lacks leaves its first one selected
    if (preselect) (void)list.SelectTypeByName(zCString(preselect));
}

// The painting file type record alone, preselected.
void BuildPaintingTypeList(zCFTypeList& list, const zCFileTypeRecord& painting) {
    list.AddRecord(painting.fileType, painting.name, painting.extensions, painting.osType);
    (void)list.SetSelectedType(painting.fileType);  // a type the list lacks leaves its first one selected
}

// The open dialog over the image types: true with the chosen file. A cancel ends
// quietly; a failure is reported with the code and the string.
bool ChooseImageToOpen(zCFRef& file, zResult code, uint32_t stringId) {
    zCFTypeList types;
    BuildImageTypeList(types, true, nullptr);
    const zResult answer = ChooseOpenFile(file, &types);
    if (answer != kSuccess && answer != kHandledResult) ReportAppError(code, stringId);
    return answer == kSuccess;
}

// The save dialog over the list's types, with the same rule.
bool ChooseImageToSave(zCFRef& file, zCFTypeList& types) {
    const zResult answer = ChooseSaveFile(file, &types);
    if (answer != kSuccess && answer != kHandledResult) ReportAppError(kStreamError, kImageWriteFailedId);
    return answer == kSuccess;
}

bool IsEmpty(const zCFPath& path) { return path.GetPathString().Length() == 0; }

// The request of the painting messages for the file.
void FillRequest(CProjectInfo& request, const zCFRef& file) {
    request.file = file;
    request.name = file.GetNameWithoutExtension();
}

bool ShiftHeld() {
    auto* app = dynamic_cast<CAppMac*>(gApplication.Get());
    return app && app->IsShiftDown();
}

}  // namespace

zResult CPGXBackdrop::SavePainting(int32_t saveAs, const zCFRef* path) {
    bool saved = false;
    return SavePainting(saveAs, path, saved);
}

zResult CPGXBackdrop::SavePainting(int32_t saveAs, const zCFRef* path, bool& saved) {
    saved = false;
    CProjectInfo* project = nullptr;
    const int32_t asked = Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project);
    if (asked != kSuccess && asked != kHandledResult) {
        ReportWithText(asked, kSaveFailedId);
        return kSuccess;
    }
    if (!project) return kBadParameter;

    CProjectInfo request;
    if (path) {
        FillRequest(request, *path);
    } else if (!saveAs && !IsEmpty(project->file)) {
        saved = !project->modified;
        if (saved) return kSuccess;
        request.file = project->file;
        request.name = project->name;
    } else {
        zCFRef chosen(project->file);
        // A painting without a file yet proposes its own name.
        if (IsEmpty(chosen))
            (void)chosen.SetPath(project->name);  // only out of memory fails: the text is then left short
        else
            // Only out of memory fails: the suggested name is then left short.
            (void)chosen.SetName(project->name);
        (void)chosen.SetExtension(paintingType.extensions, 0, paintingType.osType);
        zCFTypeList types;
        BuildPaintingTypeList(types, paintingType);
        const zResult answer = ChooseSaveFile(chosen, &types);
        if (answer == kHandledResult) return kSuccess;
        if (answer != kSuccess) {
            ReportWithText(answer, kSaveFailedId);
            return kSuccess;
        }
        FillRequest(request, chosen);
    }
    CQuitHold held;
    const int32_t written = Send(MsgTo::kBackbone, kMsgSavePainting, this, &request);
    saved = written == kSuccess;
    if (written != kSuccess && written != kHandledResult)
        ReportFileProblem(written, request.file, true, WriteProblem(request.file, written));
    return kSuccess;
}

zResult CPGXBackdrop::ExportImage() {
    zCFTypeList types;
    BuildImageTypeList(types, false, u"JPEG");
    zCFRef target = ProposedImageFile(types);
    if (!ChooseImageToSave(target, types)) return kSuccess;
    const int32_t written = Send(MsgTo::kBackbone, kMsgExportImage, this, &target);
    if (written != kSuccess && written != kHandledResult)
        ReportFileProblem(written, target, true, WriteProblem(target, written));
    return kSuccess;
}

zCFRef CPGXBackdrop::PaintingFile() {
    CProjectInfo* project = nullptr;
    (void)Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project);
    return project ? project->file : zCFRef();
}

zCFRef CPGXBackdrop::ProposedImageFile(const zCFTypeList& types) {
    CProjectInfo* project = nullptr;
    (void)Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project);
    if (!project) return zCFRef();
    // The painting's name with the type's extension, in the painting's folder when it
    // has one (the dialog picks a folder otherwise).
    zCString name(project->name);
    zCArray<zCString> extensions;
    types.GetTypeExtensions(types.selected).Split(extensions, zCString(u",;"));
    if (extensions.size > 0 && extensions.data[0].Length() > 0) {
        zCString extension = extensions.data[0];
        extension.MakeLower();
        if (extension[0] != u'.') name.Append(u'.');
        name += extension;
    }
    const zCString folder = project->file.GetFolderPath();
    if (folder.Length() == 0) return zCFRef(name);
    zCString path(folder);
    if (path[path.Length() - 1] != u'/') path.Append(u'/');
    path += name;
    zCFRef proposed;
    (void)proposed.SetOSPath(path);
    return proposed;
}

zResult CPGXBackdrop::OpenPainting(const zCFRef* path, int32_t force) {
    int32_t modified = 0;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgProjectModified, this, &modified)) return r;
    if (modified && !force) {
        pendingOpenFile = path ? *path : zCFRef();
        pendingAction = 1;
        return Send(MsgTo::kRoot, kMsgShowSavePrompt, this, 1);
    }

    zCFRef file;
    if (path) {
        file = *path;
    } else if (!IsEmpty(pendingOpenFile)) {
        file = pendingOpenFile;
        pendingOpenFile = zCFRef();
    } else {
        zCFTypeList types;
        BuildPaintingTypeList(types, paintingType);
        file = PaintingFile();
        const zResult answer = ChooseOpenFile(file, &types);
        if (answer == kHandledResult) return kSuccess;
        if (answer != kSuccess) {
            ReportAppError(answer, kFileOpenFailedId);
            return kSuccess;
        }
    }

    // An image of a type the program reads opens as a new painting of its own, as Open
    // Image does; a Photoshop file keeps its layers through the painting reader.
    if (IsReadableImage(file)) return OpenImageAsPainting(file);

    CQuitHold held;
    CProjectInfo request;
    FillRequest(request, file);
    int32_t opened = kSuccess;
    {
        CCursorStateGuard cursors;
        opened = Send(MsgTo::kBackbone, kMsgOpenPainting, this, &request);
    }
    switch (opened) {
        case kSuccess:
            (void)Present();
            gLayersChanged = 0;
            break;
        case kHandledResult: break;
        default: ReportFileProblem(opened, file, false, PaintingOpenProblem(file, opened)); break;
    }
    return kSuccess;
}

zResult CPGXBackdrop::OpenImageFile(int32_t force) {
    int32_t modified = 0;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgProjectModified, this, &modified)) return r;
    if (modified && !force) {
        pendingAction = 1;
        return Send(MsgTo::kRoot, kMsgShowSavePrompt, this, 3);
    }

    zCFRef file = PaintingFile();
    if (!ChooseImageToOpen(file, kStreamError, kFileOpenFailedId)) return kSuccess;
    // A Photoshop file opens with its layers through the painting reader.
    if (file.GetExportFileType() == ePhotoshopFile) return OpenPainting(&file, 1);
    return OpenImageAsPainting(file);
}

bool CPGXBackdrop::IsReadableImage(const zCFRef& file) {
    zCFile stream;
    if (OpenFileAtPath(stream, file, zCFile::kReadOnly) != kSuccess) return false;
    if (IsPsdStream(&stream)) return false;
    return stream.Rewind() == kSuccess && IsImageFile(&stream) != 0;
}

zResult CPGXBackdrop::OpenImageAsPainting(const zCFRef& file) {
    if (!WeighPicture(file)) return kSuccess;
    CQuitHold held;
    zCProgress progress(100, PresetStringField(kOpeningTitleId), 0);
    std::unique_ptr<CImage> image(new CImage());
    if (const zResult loaded = LoadImageFromFileRef(file, image.get())) {
        ReportPictureProblem(loaded, file);
        return kSuccess;
    }
    (void)progress.SetProgress(0.2f);  // the progress display is best effort

    CProjectInfo request(std::max(image->width, kMinimumPaintingSide), std::max(image->height, kMinimumPaintingSide),
                         file.GetNameWithoutExtension(), zCString(u""), 0);
    auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get());
    const auto make = [&]() -> zResult {
        if (const int32_t r = Send(MsgTo::kRoot, kMsgOpeningPainting, nullptr)) return r;
        if (const int32_t r = Send(MsgTo::kBackbone, kMsgDocumentSetup, this, &request)) return r;
        (void)progress.SetProgress(0.4f);  // the progress display is best effort
        if (const int32_t r = Send(MsgTo::kBackbone, kMsgPlaceImage, this, image.get())) return r;
        // The painting holds the picture: it is not the blank one the set-up made, and a
        // later open sets it aside.
        if (backbone) backbone->PaintingOrigin().blank = false;
        return kSuccess;
    };
    // A painting set up without its picture would be saved blank under the picture's
    // name: the open painting stays unless the new one is made whole.
    // A size memory cannot hold is refused before the open painting is written aside.
    if (CCanvas* canvas = backbone ? backbone->GetCanvas() : nullptr)
        if (const zResult weighed = canvas->CheckDocumentSize(request.width, request.height)) {
            ReportFileProblem(weighed, file, false, ReadProblem(file, weighed, FileProblem::kUnknown));
            return kSuccess;
        }
    // Writing the painting aside moves the bar on from where the picture's reading left it.
    CFileProgress bar(progress);
    bar.Within(0.2, 0.4);
    if (const zResult made = backbone ? ReplacePainting(*backbone, file, make, &progress, &bar) : make()) {
        // The picture was read whole: what failed is told in its code's own words.
        if (made != kHandledResult)
            ReportFileProblem(made, file, false, ReadProblem(file, made, FileProblem::kUnknown));
        return kSuccess;
    }
    (void)progress.SetProgress(0.75f);  // the progress display is best effort
    // The painting is whole and in place: a render that fails now is drawn again with
    // the next change, as after a painting file.
    if (Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 1) == kSuccess) (void)progress.SetProgress(1.0f);
    return kSuccess;
}

zResult CPGXBackdrop::ImportImage() {
    std::unique_ptr<CImage> image(new CImage());
    if (!image) return kOutOfMemory;
    zCFRef file = PaintingFile();
    if (!ChooseImageToOpen(file, kStreamError, kFileOpenFailedId)) return kSuccess;
    if (!WeighPicture(file)) return kSuccess;
    zCProgress progress(100, PresetStringField(kImportingTitleId), 0);
    if (const zResult loaded = LoadImageFromFileRef(file, image.get())) {
        ReportPictureProblem(loaded, file);
        return kSuccess;
    }
    (void)progress.SetProgress(0.4f);  // the progress display is best effort
    // The layer copies the pixels; the image stays ours whatever the answer. A layer
    // that could not be made of it is told as the file's import.
    image->held = 1;
    if (const int32_t r = Send(MsgTo::kBackbone, kMsgPasteAsTransform, this, image.get())) {
        ReportPictureProblem(r, file);
        return kSuccess;
    }
    (void)progress.SetProgress(0.75f);  // the progress display is best effort
    const int32_t refreshed = Send(MsgTo::kRoot, kMsgRefreshCanvas, this, 1);
    if (refreshed == kSuccess) (void)progress.SetProgress(1.0f);
    return refreshed;
}

zResult CPGXBackdrop::ExportPNG(int32_t value) {
    const bool maps = ShiftHeld();
    zCFTypeList types;
    BuildImageTypeList(types, true, u"PNG");
    zCFRef target = ProposedImageFile(types);
    if (!ChooseImageToSave(target, types)) return kSuccess;
    zCFile file;
    zCSaveBeside beside;
    if (const zResult begun = beside.Begin(target, file)) {
        ReportFileProblem(begun, target, true, WriteProblem(target, begun));
        return kSuccess;
    }
    const eFileType type = target.GetExportFileType();
    const zCString typeName = types.GetTypeShortName(type);
    const int32_t fullPaper = types.IsCoreImageType(type);

    if (!maps) {
        zCProgress progress(2, zCString(u""), 0);
        CLayerRenderRequest request{value, nullptr, fullPaper};
        const int32_t rendered = Send(MsgTo::kBackbone, kMsgRenderLayerImage, this, &request);
        std::unique_ptr<CImage> image(request.destination);
        if (rendered != kSuccess || !image) {
            ReportAppError(LayerImageFailure(rendered), kLayerImageFailedId);
            return kSuccess;
        }
        (void)progress.Advance(1);  // the progress display is best effort
        zResult saved = SaveImageToMemFile(&file, *image, typeName);
        if (saved == kSuccess) saved = beside.Commit(file);
        if (saved != kSuccess) ReportFileProblem(saved, target, true, WriteProblem(target, saved));
        (void)progress.Advance(1);  // the progress display is best effort
        return kSuccess;
    }

    zCProgress progress(5, zCString(u""), 0);
    std::unique_ptr<CImage> colour(new CImage());
    std::unique_ptr<CImage8> relief(new CImage8());
    std::unique_ptr<CImage8> gloss(new CImage8());
    std::unique_ptr<CImage8> sheen(new CImage8());
    if (!colour || !relief || !gloss || !sheen) return kOutOfMemory;
    CLayerMapsRequest request{value, colour.get(), relief.get(), gloss.get(), sheen.get(), fullPaper};
    if (const int32_t exported = Send(MsgTo::kBackbone, kMsgExportLayerMaps, this, &request)) {
        ReportAppError(LayerImageFailure(exported), kLayerImageFailedId);
        return kSuccess;
    }
    (void)progress.Advance(1);  // the progress display is best effort
    CImageBase* const images[] = {colour.get(), relief.get(), gloss.get(), sheen.get()};
    const zCString baseName = target.GetNameWithoutExtension();
    for (int32_t i = 0; i < 4; ++i) {
        zCFile mapFile;
        zCSaveBeside mapBeside;
        zCFile* stream = &file;
        zCSaveBeside* saver = &beside;
        if (i > 0) {
            zCFRef mapTarget(target);
            zCString name(baseName);
            name += kMapSuffixes[i];
            (void)mapTarget.SetName(name);  // only out of memory fails: the text is then left short
            if (const zResult r = mapBeside.Begin(mapTarget, mapFile)) {
                ::ReportError(r, nullptr);
                break;
            }
            stream = &mapFile;
            saver = &mapBeside;
        }
        if (SaveImage(stream, *images[i], typeName) != kSuccess || saver->Commit(*stream) != kSuccess)
            ReportAppError(kBadParameter, kImageWriteFailedId);
        (void)progress.Advance(1);  // the progress display is best effort
    }
    return kSuccess;
}

CStencilHandle* CPGXBackdrop::LoadStencilImage(const zCFRef* path, int32_t kind, const zCPoint& position) {
    zCFile stream;
    zCFRef file;
    if (path) {
        file = *path;
    } else {
        zCFTypeList types;
        BuildImageTypeList(types, true, u"PNG");
        // A dialog cancelled chooses nothing.
        if (ChooseOpenFile(file, &types) != kSuccess) return nullptr;
    }
    // A file given or chosen that cannot be opened is told, whichever way it came.
    if (const zResult opened = OpenFileAtPath(stream, file, zCFile::kReadOnly)) {
        ReportFileProblem(opened, file, false, ReadProblem(file, opened, FileProblem::kUnknown));
        return nullptr;
    }
    std::optional<zCProgress> busy;
    std::unique_ptr<CImage8> image = ReadStencilPicture(stream, file, busy);
    if (!image) return nullptr;
    if (!stencilStore) return nullptr;
    // The store takes the image, made into a stencil or not.
    CStencilHandle* stencil = stencilStore->AddImageStencil(image.release(), 0, kind, position);
    if (!stencil) return nullptr;
    if (position != kUnderPointer)
        Send(MsgTo::kBackbone, kMsgRecordStencilAdded, dynamic_cast<zCCmdTarget*>(stencil), stencil);
    return stencil;
}

std::unique_ptr<CImage8> CPGXBackdrop::ReadStencilPicture(zCFile& stream, const zCFRef& file,
                                                          std::optional<zCProgress>& busy) {
    // Weighed from its header with its decoder's work, before anything is decoded; a
    // header beyond the decoders' own limits names a picture beyond any budget, and one
    // that cannot be read is the loader's to refuse.
    zResult read = stream.Seek(0);
    if (read == kSuccess && RefusesPictureAt(PaintingPicture::kStencil, stream, true, &file)) return nullptr;
    ShowBusyFor(stream, PaintingPicture::kStencil, busy);
    std::unique_ptr<CImage8> image(new CImage8());
    read = stream.Seek(0);
    if (read == kSuccess) read = LoadImage8FromStream(&stream, image.get());
    if (read != kSuccess) {
        busy.reset();
        ReportPictureProblem(read, file);
        return nullptr;
    }
    return image;
}

void CPGXBackdrop::ShowBusyFor(zCStream& picture, PaintingPicture kind, std::optional<zCProgress>& busy) {
    int64_t width = 0;
    int64_t height = 0;
    int64_t work = 0;
    const bool sized = picture.Seek(0) == kSuccess &&
                       CPaintingPictures::ReadDecodeCost(picture, kind, width, height, work) == kSuccess;
    (void)picture.Seek(0);  // the reader seeks again before it decodes
    if (sized && width * height >= kBusyPicturePixels && !busy) busy.emplace(0, zCString(), 1);
}

zResult CPGXBackdrop::OpenReferenceImage(const zCFRef* path) {
    zCFRef file = PaintingFile();
    if (path)
        file = *path;
    else if (!ChooseImageToOpen(file, kCreateObjectError, kReferenceFailedId))
        return kSuccess;
    std::optional<zCProgress> busy;
    {
        zCFile stream;
        const zResult opened = OpenFileAtPath(stream, file, zCFile::kReadOnly);
        if (opened != kSuccess || !IsImageFile(&stream)) {
            ReportPictureProblem(opened != kSuccess ? opened : kStreamError, file);
            return kSuccess;
        }
        // Weighed from its header, before a pane is made or anything decoded; a header
        // beyond the decoders' own limits names a picture beyond any budget.
        if (RefusesPictureAt(PaintingPicture::kReference, stream, true, &file)) return kSuccess;
        ShowBusyFor(stream, PaintingPicture::kReference, busy);
    }
    CPaneFactory* factory = gPaneFactory.Get();
    if (!factory || !factory->Provides(CPaneKind::kReference)) return kSuccess;
    CWidget* parent = FindById(kReferencePanesId);
    if (!parent) parent = this;
    std::unique_ptr<CBackdropPane> pane(factory->MakePane(CPaneKind::kReference));
    if (!pane || pane->Create(nullptr, parent) != kSuccess) {
        busy.reset();
        ReportAppError(kCreateObjectError, kReferenceFailedId);
        return kSuccess;
    }
    // The pane loads the image as it is shown; one that cannot be shown or kept goes,
    // its hold on its widgets with it, and then its widgets.
    zResult kept = pane->Show(1, 1, reinterpret_cast<intptr_t>(&file), 0, nullptr);
    if (kept == kSuccess) kept = KeepReference(pane);
    if (kept != kSuccess) {
        CWidget* root = pane->GetRootWidget();
        CWidget* holder = root ? root->parent : nullptr;
        pane.reset();
        if (holder) (void)holder->DeleteChild(root, 1);
        busy.reset();
        ReportPictureProblem(kept, file, FileProblem::kTooLargeForReference);
        return kSuccess;
    }
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    return kSuccess;
}

zResult CPGXBackdrop::WeighChange(const CPaintingChange& change, CPaintingPictures& pictures) {
    auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get());
    CCanvas* canvas = backbone ? backbone->GetCanvas() : nullptr;
    // A painting being read was weighed whole, from its file, before its first chunk was
    // applied; its layers and pictures arrive one by one beside what is being replaced.
    if (canvas && canvas->layerManager.Reading()) return kSuccess;
    zCArray<zCPoint> stencils;
    if (stencilStore) stencilStore->StencilPictureSizes(stencils);
    // The decoder's work weighs on top of every picture, the painting's own too: a grain
    // replaced in place is weighed among them.
    pictures.AddWork(change.decodeWork);
    zResult r = pictures.WeighPainting(panes_.References(), canvas, !change.replacesTracing, &stencils, &change);
    if (r == kSuccess && change.addsReference) {
        r = pictures.CountReference();
        if (r == kSuccess) r = pictures.Add(PaintingPicture::kReference, change.referenceWidth, change.referenceHeight);
    }
    if (r == kSuccess && change.addsStencil) {
        r = pictures.CountStencil();
        if (r == kSuccess) r = pictures.Add(PaintingPicture::kStencil, change.stencilWidth, change.stencilHeight);
    }
    if (r == kSuccess && change.replacesTracing)
        r = pictures.Add(PaintingPicture::kTracing, change.tracingWidth, change.tracingHeight);
    for (int32_t i = 0; r == kSuccess && change.grains && i < change.grainCount; ++i)
        r = pictures.Add(PaintingPicture::kGrain, change.grains[i].x, change.grains[i].y);
    if (r == kSuccess && change.saved) r = pictures.Join(*change.saved);
    return r;
}

zResult CPGXBackdrop::TellRefused(const CPaintingChange& change, const CPaintingPictures& pictures) {
    ++refusals_;
    // Layers add no picture but the grains they save: the alert names them.
    const bool layers = change.addsLayers;
    ReportProblem(PresetStringField(layers ? kLayerGrainTooLargeTitleStringId : kPicturesTooLargeTitleStringId),
                  pictures.PassedLimitText(layers ? kLayerGrainTooLargeStringId : kPicturesTooLargeStringId));
    return kHandledResult;
}

bool CPGXBackdrop::AdmittedButForDecoding(const CPaintingChange& change) {
    if (change.decodeWork <= 0) return false;
    CPaintingChange decoded = change;
    decoded.decodeWork = 0;
    CPaintingPictures alone(CLayerManager::DefaultGrainSize());
    return WeighChange(decoded, alone) == kSuccess;
}

zResult CPGXBackdrop::AdmitChange(const CPaintingChange& change) {
    CPaintingPictures pictures(CLayerManager::DefaultGrainSize());
    if (WeighChange(change, pictures) == kSuccess) return kSuccess;
    // Layers read in with a grain picture come from the clipboard: one whose grain's
    // decoder alone takes the painting past is told as that decoding, as the doors tell
    // a file's.
    if (change.addsLayers && AdmittedButForDecoding(change)) {
        ++refusals_;
        TellPastedDecodingTooLarge(kLayerGrainTooLargeTitleStringId);
        return kHandledResult;
    }
    return TellRefused(change, pictures);
}

zResult CPGXBackdrop::KeepReference(std::unique_ptr<CBackdropPane>& pane) {
    CReferenceRole* reference = PaneRole<CReferenceRole>(pane.get());
    const zCPoint size = reference ? reference->PictureSize() : zCPoint(0, 0);
    CPaintingChange change;
    change.addsReference = true;
    change.referenceWidth = size.x;
    change.referenceHeight = size.y;
    if (zResult refused = AdmitChange(change)) return refused;
    return panes_.KeepReference(pane);
}

bool CPGXBackdrop::RefusesPicture(PaintingPicture kind, int64_t width, int64_t height, int64_t decodeWork,
                                  const zCFRef* file) {
    // Sides beyond the decoders' own are beyond any budget: weighed as the decoders'
    // largest square, whose bytes a 64-bit count still holds.
    if (width > host::kMaxPictureSide || height > host::kMaxPictureSide)
        width = height = host::kMaxPictureSide;
    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    CPaintingChange change;
    change.decodeWork = decodeWork;
    if (kind == PaintingPicture::kReference) {
        change.addsReference = true;
        change.referenceWidth = w;
        change.referenceHeight = h;
    } else if (kind == PaintingPicture::kStencil) {
        change.addsStencil = true;
        change.stencilWidth = w;
        change.stencilHeight = h;
    } else if (kind == PaintingPicture::kTracing) {
        change.replacesTracing = true;
        change.tracingWidth = w;
        change.tracingHeight = h;
    }
    const zCPoint grain(w, h);
    if (kind == PaintingPicture::kGrain) {
        change.grains = &grain;
        change.grainCount = 1;
    }
    CPaintingPictures pictures(CLayerManager::DefaultGrainSize());
    if (WeighChange(change, pictures) == kSuccess) return false;
    // A picture the painting would hold, whose decoder alone would take more beside it
    // than they may, is told as its file's decoding.
    if (file && AdmittedButForDecoding(change)) {
        ++refusals_;
        ReportFileProblem(kOutOfRange, *file, false, FileProblem::kDecodeTooLarge);
        return true;
    }
    (void)TellRefused(change, pictures);  // told: the door makes nothing
    return true;
}

bool CPGXBackdrop::RefusesPictureAt(PaintingPicture kind, zCStream& picture, bool beyondLimitsWeighs,
                                    const zCFRef* file) {
    int64_t width = 0;
    int64_t height = 0;
    int64_t work = 0;
    const zResult sized = CPaintingPictures::ReadDecodeCost(picture, kind, width, height, work);
    if (sized == kOutOfRange && beyondLimitsWeighs)
        width = height = INT64_MAX;
    else if (sized != kSuccess)
        width = height = work = 0;
    return RefusesPicture(kind, width, height, work, file);
}

zResult CPGXBackdrop::OpenDocuments(const zCString* paths, int32_t count) {
    for (int32_t i = 0; paths && i < count; ++i) {
        zCFRef file;
        (void)file.SetOSPath(paths[i]);  // only out of memory fails: the text is then left short
        if (!FileExists(file)) continue;
        if (OpenPainting(&file, 0) == kSuccess) return kSuccess;
        break;
    }
    if (paths && count > 0) {
        zCFRef first;
        (void)first.SetOSPath(paths[0]);  // only out of memory fails: the text is then left short
        TellMissingFile(first);
        return kSuccess;
    }
    ReportAppError(kBadParameter, kDocumentOpenFailedId);
    return kSuccess;
}

void CPGXBackdrop::TellMissingFile(const zCFRef& file) {
    ReportFileProblem(kFileNotFound, file, false, ReadProblem(file, kFileNotFound, FileProblem::kUnknown));
}
