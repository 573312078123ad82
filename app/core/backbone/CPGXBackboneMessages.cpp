// The backbone's message handler: the rows it answers itself, by table, and the
// forwarding every other message takes.

#include <cmath>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/swatch/SwatchFile.h"
#include "app/core/update/CUpdateService.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/paint/render/CKV3Renderer.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/platform/CAppBase.h"
#include "framework/platform/CPenInputState.h"

namespace {

bool Quitting() {
    CAppBase* app = dynamic_cast<CAppBase*>(gApplication.Get());
    return app && app->IsQuitting();
}

// 10..6000 dpi; a value not above 10 (NaN too) gives 10.
float ClampResolution(float value) {
    if (!(value > CPGXBackbone::kMinResolution)) return CPGXBackbone::kMinResolution;
    return value > CPGXBackbone::kMaxResolution ? CPGXBackbone::kMaxResolution : value;
}

// Equal ignoring letter case; an empty path equals only an empty one.
bool SamePath(const zCString& a, const zCString& b) {
    if (a.Length() != b.Length()) return false;
    return a.Length() == 0 || a.CompareNoCase(b) == 0;
}

// Reads or writes the variable a query or a set names; nothing without one.
template <typename T>
void Exchange(T* variable, T& value, int32_t set) {
    if (!variable) return;
    if (set)
        value = *variable;
    else
        *variable = value;
}

}  // namespace

int32_t CPGXBackbone::HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    using Table = int32_t (CPGXBackbone::*)(uint32_t, zCCmdTarget*, int64_t, int32_t, bool&);
    static constexpr Table kTables[] = {&CPGXBackbone::DocumentMessage, &CPGXBackbone::UndoMessage,
                                        &CPGXBackbone::ToolMessage, &CPGXBackbone::SwatchMessage,
                                        &CPGXBackbone::RecentMessage, &CPGXBackbone::UpdateMessage,
                                        &CPGXBackbone::PaintingFileMessage};
    for (Table table : kTables) {
        bool handled = true;
        const int32_t answer = (this->*table)(id, sender, param, set, handled);
        if (handled) return answer;
    }
    return Forward(id, sender, param, set);
}

int32_t CPGXBackbone::Forward(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    if (Quitting()) return 0;
    if (canvas_)
        if (const int32_t r = canvas_->HandleMessage(id, sender, param, set)) return r;
    if (renderer_)
        if (const int32_t r = renderer_->HandleMessage(id, sender, param, set)) return r;
    if (currentTool_)
        if (const int32_t r = currentTool_->HandleMessage(id, sender, param, set)) return r;
    if (!set) return 0;
    return ::SendToRoot(id, sender, param);
}

int32_t CPGXBackbone::SetModified() { return Send(*this, kMsgSetModified, this); }

int32_t CPGXBackbone::ClearModified() {
    int32_t clear = 0;
    return Send(*this, kMsgProjectModified, this, &clear);
}

// ---- document and project ----

int32_t CPGXBackbone::DocumentMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set,
                                      bool& handled) {
    switch (id) {
        case kMsgCreateEngine:
            if (const zResult r = CreateCanvas()) return r;
            return Forward(id, sender, param, set);
        case kMsgPrint:
            return PrintMessage(sender, param, set);
        case kMsgDocumentSetup:
            return NewDocument(sender, param, set);
        case kMsgProjectInfo:
            if (set) return 0;
            if (CProjectInfo** out = kMsgProjectInfo.QueryArg(param)) *out = &project_;
            return Forward(id, sender, param, set);
        case kMsgSetModified:
            if (set) project_.modified = 1;
            return 0;
        case kMsgProjectModified:
            Exchange(kMsgProjectModified.Arg(param), project_.modified, set);
            return 0;
        case kMsgSetTracingImage: {
            // A refused picture leaves no modified mark.
            const int32_t r = Forward(id, sender, param, set);
            if (set && r == kSuccess) SetModified();
            return r;
        }
        case kMsgTracingFitMode:
            // Asking for the tracing image's placement changes nothing.
            if (set) SetModified();
            return Forward(id, sender, param, set);
        case kMsgResizeCanvas:
            return ResizeCanvas(sender, param, set);
        case kMsgProjectResolution:
            if (float* value = kMsgProjectResolution.Arg(param)) {
                if (set) {
                    SetModified();
                    project_.resolution = ClampResolution(*value);
                } else {
                    *value = project_.resolution;
                }
            }
            return Forward(id, sender, param, set);
        case kMsgProjectUnits:
            if (set && param) SetModified();
            Exchange(kMsgProjectUnits.Arg(param), project_.units, set);
            return Forward(id, sender, param, set);
        default:
            handled = false;
            return 0;
    }
}

int32_t CPGXBackbone::NewDocument(zCCmdTarget* sender, int64_t param, int32_t set) {
    CProjectInfo* info = kMsgDocumentSetup.Arg(param);
    if (!info) return Forward(kMsgDocumentSetup, sender, param, set);
    if (renderer_) renderer_->lighting = 1;
    if (info->width > kMaxCanvasSide) info->width = kMaxCanvasSide;
    if (info->height > kMaxCanvasSide) info->height = kMaxCanvasSide;
    info->resolution = ClampResolution(info->resolution);
    // A size the canvas cannot hold is refused while the open painting is still whole. A
    // command that holds the painting aside (an open, a new painting) weighed its size
    // before writing it there (what the writing left mapped would only weigh against it
    // now), and a put-back brings back what memory held a moment ago.
    if (canvas_ && !paintingRead_.puttingBack && !paintingRead_.keepsHistory)
        if (const zResult r = canvas_->CheckDocumentSize(info->width, info->height)) return r;
    project_.width = info->width;
    project_.height = info->height;
    (void)project_.name.Assign(info->name);  // only out of memory fails: the text is then left short
    project_.file = info->file;
    if (info->resolution != project_.resolution) {
        float resolution = info->resolution;
        Send(*this, kMsgProjectResolution, this, &resolution);
        project_.resolution = resolution;
    }
    if (info->units != project_.units) {
        int32_t units = info->units;
        Send(*this, kMsgProjectUnits, this, &units);
        project_.units = units;
    }
    for (auto& tool : tools_) tool->ClearStrokeCount();
    // A command that holds the painting it replaces aside starts the history once its
    // painting is whole; the painting held keeps its origin, which a put-back brings back.
    if (!paintingRead_.keepsHistory)
        if (const zResult r = undo_.Init(project_.width, project_.height, canvas_)) return r;
    // A new painting has no file; without a picture to trace it is blank, until it is
    // changed.
    paintingOrigin_ = CPaintingOrigin();
    paintingOrigin_.blank = info->secondText.Length() == 0 && !info->file.IsValid();
    Send(*this, kMsgToolReloadsColour, this);
    Send(MsgTo::kRoot, kMsgNewDocument, this);
    ClearModified();
    Send(MsgTo::kRoot, kMsgDocumentChanged, this);
    if (!paintingRead_.keepsHistory || !canvas_) return Forward(kMsgDocumentSetup, sender, param, set);
    // The command that holds the painting aside tells a setup that fails, once.
    canvas_->setupToldByOpen = true;
    const int32_t r = Forward(kMsgDocumentSetup, sender, param, set);
    canvas_->setupToldByOpen = false;
    return r;
}

int32_t CPGXBackbone::PrintMessage(zCCmdTarget* sender, int64_t param, int32_t set) {
    if (param) return print_.PageSetup();
    if (!canvas_ || !canvas_->displayImage) return Forward(kMsgPrint, sender, param, set);
    print_.SetResolution(project_.resolution);
    if (const zResult r = print_.Print(*canvas_->displayImage, project_.name)) return r;
    return Forward(kMsgPrint, sender, param, set);
}

namespace {

// Tells that the canvas could not take the request's size for want of memory.
void ReportResizeTooLarge(const CCanvasResizeRequest& request) {
    zCString text = PresetStringField(kResizeTooLargeStringId);
    zCString number;
    text.Replace(zCString(u"^1"), number.FromInt(request.width));
    text.Replace(zCString(u"^2"), number.FromInt(request.height));
    // The application's alert takes the text as it is; without it, the framework's report.
    if (CPGXApp* app = GetPGXApp()) {
        (void)app->ReportError(kOutOfMemory, text);  // reporting is the last step: there is nothing to report its failure to
        return;
    }
    ::ReportError(kOutOfMemory, text.ToSystemCString());
}

}  // namespace

int32_t CPGXBackbone::ResizeCanvas(zCCmdTarget* sender, int64_t param, int32_t set) {
    CCanvasResizeRequest* request = kMsgResizeCanvas.Arg(param);
    if (!canvas_ || !request) return Forward(kMsgResizeCanvas, sender, param, set);
    // A size no canvas may take is refused before anything changes.
    if (request->width < 1 || request->height < 1 || request->width > kMaxCanvasSide ||
        request->height > kMaxCanvasSide)
        return kBadParameter;
    // A size memory cannot hold is refused before its step is recorded: the painting, its
    // undo and its redo stay as they were.
    if (const zResult r = canvas_->CheckDocumentSize(request->width, request->height)) {
        ReportResizeTooLarge(*request);
        return r;
    }
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    // The undo's block map takes the size first: the canvas's resize is the last step that
    // may fail, and the map goes back to the size it held without asking for memory.
    const int32_t widthBefore = canvas_->width, heightBefore = canvas_->height;
    if (const zResult r = undo_.ResizeBlockMaps(request->width, request->height)) return TellResizeFailed(r, *request);
    if (const zResult r = canvas_->Resize(*request, 1)) {
        (void)undo_.ResizeBlockMaps(widthBefore, heightBefore);  // back to a size the map held: cannot fail
        return TellResizeFailed(r, *request);
    }
    project_.width = request->width;
    project_.height = request->height;
    float resolution = ClampResolution(request->resolution);
    if (resolution != project_.resolution) {
        Send(*this, kMsgProjectResolution, this, &resolution);
        project_.resolution = resolution;
    }
    int32_t units = request->unit;
    if (units != project_.units) {
        Send(*this, kMsgProjectUnits, this, &units);
        project_.units = units;
    }
    Send(MsgTo::kRoot, kMsgDocumentSetup, this, &project_);
    Send(MsgTo::kRoot, kMsgRefreshStencil, this, nullptr);
    SetModified();
    return Forward(kMsgResizeCanvas, sender, param, set);
}

int32_t CPGXBackbone::TellResizeFailed(zResult code, const CLayerResize& request) {
    if (code == kOutOfMemory || code == kCreateObjectError)
        ReportResizeTooLarge(request);
    else
        ReportError(code, PresetStringField(kResizeFailedStringId).ToSystemCString());
    return code;
}

// ---- undo ----

int32_t CPGXBackbone::UndoMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled) {
    switch (id) {
        case kMsgUndo:
        case kMsgRedo:
            // A step that cannot be applied leaves the painting and history as they were,
            // and its failure is the answer; with no step to apply (2) nothing changed and
            // the painting is not marked.
            if (const zResult r = undo_.ApplyStep(id == kMsgUndo ? 1 : 0)) return r;
            SetModified();
            return Forward(id, sender, param, set);
        case kMsgLayerPaper: {
            const CLayerPaperRequest* request = kMsgLayerPaper.Arg(param);
            if (!request || !canvas_) return 0;
            const int32_t index = request->index < 0 ? canvas_->layerManager.currentIndex : request->index;
            CLayerBase* layer = canvas_->layerManager.GetLayer(index);
            if (!layer) return 0;
            if (set) return canvas_->layerManager.SetLayerPaper(index, request->record);
            return layer->HandleMessage(kMsgPaperSettings, sender,
                                        static_cast<int64_t>(reinterpret_cast<intptr_t>(request->record)), set);
        }
        case kMsgCanUndo:
        case kMsgCanRedo:
            if (!set)
                if (int32_t* out = kMsgCanUndo.Arg(param))
                    *out = id == kMsgCanUndo ? undo_.CanUndo() : undo_.CanRedo();
            return Forward(id, sender, param, set);
        case kMsgRecordStencils:
        case kMsgRecordStencilImages:
            // an edit is not refused for want of its undo step
            (void)undo_.RecordStencils(kMsgRecordStencils.Arg(param), id == kMsgRecordStencilImages ? 1 : 0);
            return Forward(id, sender, param, set);
        case kMsgRecordStencilAdded:
            (void)undo_.RecordStencilAdded(kMsgRecordStencilAdded.Arg(param));
            return Forward(id, sender, param, set);
        case kMsgRecordStencilFromLayer:
            if (const CStencilFromLayerUndo* record = kMsgRecordStencilFromLayer.Arg(param))
                // an edit is not refused for want of its undo step
                (void)undo_.RecordStencilFromLayer(record->stencil, record->layerIndex);
            return Forward(id, sender, param, set);
        default:
            handled = false;
            return 0;
    }
}

// ---- tools and colour ----

int32_t CPGXBackbone::ToolMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled) {
    switch (id) {
        case kMsgCurrentColour:
            if (set) colour_ = kMsgCurrentColour.Arg(param);
            return Forward(id, sender, param, set);
        case kMsgStrokeEnded:
            if (currentTool_ && currentTool_->GetOptionFlag()) Send(*currentTool_, kMsgCurrentColour, this, colour_);
            SetModified();
            return Forward(id, sender, param, set);
        case kMsgToolOptionFlag:
            if (int32_t* flag = kMsgToolOptionFlag.Arg(param); flag && currentTool_) {
                if (set)
                    currentTool_->SetOptionFlag(*flag);
                else
                    *flag = currentTool_->GetOptionFlag();
            }
            return Forward(id, sender, param, set);
        case kMsgToolReloadsColour:
            if (currentTool_) return Send(*currentTool_, kMsgCurrentColour, this, colour_);
            return Forward(id, sender, param, set);
        case kMsgColourQuery:
            if (uint32_t* out = kMsgColourQuery.Arg(param); out && !set) *out = colour_;
            return Forward(id, sender, param, set);
        case kMsgPressureCurveBias:
            if (float* bias = kMsgPressureCurveBias.Arg(param)) {
                if (set)
                    SetPressureCurveBias(*bias);
                else
                    *bias = gPressureCurveBias;
            }
            return Forward(id, sender, param, set);
        case kMsgToolAuxiliaryValue:
            if (float* value = kMsgToolAuxiliaryValue.Arg(param); value && currentTool_) {
                if (set)
                    currentTool_->SetPressure(*value);
                else
                    *value = currentTool_->GetPressure();
            }
            return Forward(id, sender, param, set);
        case kMsgToolChanged:
            return SelectTool(sender, param, set);
        case kMsgNoTool:
            currentTool_ = nullptr;
            return Forward(id, sender, param, set);
        case kMsgCurrentToolId:
            if (int32_t* out = kMsgCurrentToolId.Arg(param); out && !set)
                *out = currentTool_ ? currentTool_->GetToolId() : 0;
            return Forward(id, sender, param, set);
        case kMsgToolList:
            if (set) return 0;
            if (zCArray<CToolBase*>* list = kMsgToolList.Arg(param))
                for (const auto& tool : tools_)
                    if (const zResult r = list->Add(tool.get())) return r;
            return Forward(id, sender, param, set);
        case kMsgToolReset:
            if (currentTool_) Send(*currentTool_, kMsgToolReset, this);
            return Forward(id, sender, param, set);
        case kMsgToolHasOptionFlag:
            if (set) return 0;
            if (int32_t* out = kMsgToolHasOptionFlag.Arg(param); out && currentTool_) *out = currentTool_->UsesBrushLoad();
            return Forward(id, sender, param, set);
        case kMsgMenuBarSwitch:
            Exchange(kMsgMenuBarSwitch.Arg(param), menuSwitch_, set);
            return Forward(id, sender, param, set);
        case kMsgSheen:
            Exchange(kMsgSheen.Arg(param), colourParam_, set);
            return Forward(id, sender, param, set);
        case kMsgLighting:
            if (!renderer_) return Forward(id, sender, param, set);
            // A query is answered with the flag itself.
            if (!set) return HandleLightingMessage(*renderer_, param, set);
            HandleLightingMessage(*renderer_, param, set);
            return Forward(id, sender, param, set);
        default:
            handled = false;
            return 0;
    }
}

int32_t CPGXBackbone::SelectTool(zCCmdTarget* sender, int64_t param, int32_t set) {
    CStrokeSample carried(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    CToolBase* previous = currentTool_;
    if (previous) carried = previous->lastSample;
    currentTool_ = FindTool(kMsgToolChanged.Arg(param));
    if (!currentTool_) {
        ReportError(kCreateObjectError, "Backbone failed to pick up the requested tool.");
        return 0;
    }
    currentTool_->lastSample = carried;
    currentTool_->lastSample.tablet = 0;
    // The pointer's place on the view goes over too, so that the new tool's outline
    // replaces the old one where the pointer rests.
    if (previous && previous != currentTool_ && canvas_ && previous->trackCanvas == canvas_) {
        CStrokeSample place = previous->currentTrack.sample;
        (void)currentTool_->TrackPointer(canvas_, place);  // following the pointer cannot fail
    }
    return Forward(kMsgToolChanged, sender, param, set);
}

// ---- swatches ----

int32_t CPGXBackbone::SwatchMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set,
                                    bool& handled) {
    switch (id) {
        case kMsgWriteSwatches:
            return SaveSwatchFile(swatches_, kMsgWriteSwatches.Arg(param));
        case kMsgReadSwatches: {
            bool changed = false;
            if (const zResult r = LoadSwatchFile(swatches_, kMsgReadSwatches.Arg(param), &changed)) return r;
            // The swatches are saved with the painting.
            if (changed) SetModified();
            return Send(MsgTo::kRoot, kMsgSwatchesReplaced, this);
        }
        case kMsgSwatch:
            return SwatchAt(sender, param, set);
        case kMsgSwatchCount:
            if (int32_t* out = kMsgSwatchCount.Arg(param); out && !set) *out = swatches_.Count();
            return Forward(id, sender, param, set);
        case kMsgHasSwatches:
            if (int32_t* out = kMsgHasSwatches.Arg(param); out && !set) {
                *out = 0;
                for (int32_t i = 0; i < swatches_.Count(); ++i)
                    if (const CSwatchInfo* swatch = swatches_.At(i); swatch && swatch->colour != CSwatchInfo::kEmptyColour)
                        ++*out;
            }
            return Forward(id, sender, param, set);
        case kMsgDeleteSwatch: {
            const int64_t index = kMsgDeleteSwatch.Arg(param);
            if (index == -1)
                swatches_.Clear();
            else if (index >= 0 && index < swatches_.Count())
                swatches_.DeleteAt(static_cast<int32_t>(index));
            else
                return kBadParameter;
            SetModified();
            return Forward(id, sender, param, set);
        }
        default:
            handled = false;
            return 0;
    }
}

int32_t CPGXBackbone::SwatchAt(zCCmdTarget* sender, int64_t param, int32_t set) {
    CSwatchInfo* record = kMsgSwatch.Arg(param);
    if (!record) return Forward(kMsgSwatch, sender, param, set);
    // -1 names no swatch; any other index must lie in the list, except that a set may
    // name one past its end.
    if (record->index < -1 || (!set && record->index >= swatches_.Count())) return kBadParameter;
    if (!set) {
        const CSwatchInfo* swatch = swatches_.At(record->index);
        record->colour = swatch ? swatch->colour : CSwatchInfo::kEmptyColour;
        if (const zResult r = record->name.Assign(swatch ? swatch->name : zCString(CSwatchInfo::UnnamedText())))
            return r;
        return Forward(kMsgSwatch, sender, param, set);
    }
    if (record->index == -1) {
        if (const zResult r = swatches_.GrowTo(swatches_.Count())) return r;
        record->index = swatches_.Count() - 1;
    } else if (const zResult r = swatches_.GrowTo(record->index)) {
        return r;
    }
    CSwatchInfo* swatch = swatches_.At(record->index);
    if (!swatch) {
        // An empty slot gets a new swatch.
        swatch = CSwatchInfo::Create(CSwatchInfo::kEmptyColour);
        if (!swatch) return kCreateObjectError;
        swatches_.data[record->index] = swatch;
    }
    swatch->colour = record->colour;
    if (const zResult r = swatch->name.Assign(record->name)) return r;
    SetModified();
    return Forward(kMsgSwatch, sender, param, set);
}

// ---- recent files ----

int32_t CPGXBackbone::RecentMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled) {
    static const zCString kBlanks(u"\t \n\r");
    switch (id) {
        case kMsgAddRecentFile:
        case kMsgRemoveRecentFile:
        case kMsgRecentFileCount:
        case kMsgRecentFileAt:
        case kMsgRecentFilesMaximum:
            if (!param) return Forward(id, sender, param, set);
            break;
        case kMsgClearRecentFiles:
            recentFiles_.RemoveAll();
            return Forward(id, sender, param, set);
        default:
            handled = false;
            return 0;
    }
    switch (id) {
        case kMsgAddRecentFile: {
            const zCString path = kMsgAddRecentFile.Arg(param)->Trimmed(kBlanks);
            if (recentFiles_.InsertAt(0, path) == kSuccess) {
                for (int32_t i = recentFiles_.size - 1; i >= 1; --i)
                    if (SamePath(recentFiles_.data[i], recentFiles_.data[0])) recentFiles_.RemoveAt(i, 1);
                TrimRecent();
            }
            break;
        }
        case kMsgRemoveRecentFile: {
            const zCString path = kMsgRemoveRecentFile.Arg(param)->Trimmed(kBlanks);
            for (int32_t i = recentFiles_.size - 1; i >= 0; --i)
                if (SamePath(recentFiles_.data[i], path)) recentFiles_.RemoveAt(i, 1);
            break;
        }
        case kMsgRecentFileCount:
            if (!set) *kMsgRecentFileCount.Arg(param) = recentFiles_.size;
            break;
        case kMsgRecentFileAt: {
            CRecentFileQuery* query = kMsgRecentFileAt.Arg(param);
            if (query->index >= 0 && query->index < recentFiles_.size)
                // only out of memory fails: the text is then left short
                (void)query->path.Assign(recentFiles_.data[query->index]);
            else
                (void)query->path.Assign(u"");
            break;
        }
        case kMsgRecentFilesMaximum: {
            int32_t* value = kMsgRecentFilesMaximum.Arg(param);
            if (set) {
                recentMaximum_ = *value < 0 ? 0 : *value > kMaxRecentMaximum ? kMaxRecentMaximum : *value;
                TrimRecent();
            } else {
                *value = recentMaximum_;
            }
            break;
        }
        default:
            break;
    }
    return Forward(id, sender, param, set);
}

void CPGXBackbone::TrimRecent() {
    if (recentFiles_.size > recentMaximum_) recentFiles_.RemoveAt(recentMaximum_, recentFiles_.size - recentMaximum_);
}

// ---- painting files ----

int32_t CPGXBackbone::PaintingFileMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set,
                                          bool& handled) {
    switch (id) {
        case kMsgSavePainting:
        case kMsgOpenPainting: {
            CProjectInfo* request = kMsgSavePainting.Arg(param);
            if (!request) return Forward(id, sender, param, set);
            const zResult r = id == kMsgSavePainting ? SavePaintingFile(*this, *request) : LoadPaintingFile(*this, *request);
            if (r != kSuccess) return r;
            ClearModified();
            Send(MsgTo::kRoot, kMsgDocumentChanged, this);
            return Forward(id, sender, param, set);
        }
        case kMsgExportImage:
            if (canvas_)
                if (const zResult r = ExportCanvasImage(*canvas_, kMsgExportImage.Arg(param))) return r;
            return Forward(id, sender, param, set);
        default:
            handled = false;
            return 0;
    }
}

// ---- the online update ----

int32_t CPGXBackbone::UpdateMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled) {
    CUpdateService* update = GetUpdateService();
    zResult r = kSuccess;
    switch (id) {
        case kMsgSendUpdateQuery:
            r = BuildUpdateQuery();
            // A query that could not be sent has ended before it began: the panes
            // waiting for its answer hear that it failed.
            if (r != kSuccess) {
                SetUpdateRunning(0);
                (void)Send(MsgTo::kBackbone, kMsgUpdateDone, this, update ? update->GetState() : 0);
            }
            break;
        case kMsgStopUpdateQuery:
            if (update && update->GetState() == CUpdateService::kWaitingForAnswer) {
                SetUpdateRunning(0);
                r = update->Stop();
            }
            break;
        case kMsgRequestUpdateInfo:
            if (update) {
                SetUpdateRunning(1);
                r = update->RequestUpdateInfo();
            }
            break;
        case kMsgRunUpdateScript:
            if (update) r = update->RunUpdateScript(kMsgRunUpdateScript.Arg(param));
            break;
        case kMsgAutoUpdateCheck:
            Exchange(kMsgAutoUpdateCheck.Arg(param), autoUpdateCheck_, set);
            break;
        case kMsgUpdateResults:
        case kMsgUpdateDone:
            SetUpdateRunning(0);
            break;
        case kMsgUpdateCancel:
            if (update) r = update->CancelTransfer();
            break;
        default:
            handled = false;
            return 0;
    }
    if (r != kSuccess) return r;
    return Forward(id, sender, param, set);
}
