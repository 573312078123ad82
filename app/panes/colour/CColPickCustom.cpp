// The colour picker's custom pickers: pictures in the wheel, the picture folders'
// submenus, and picking a picture's pixels.

#include <algorithm>
#include <memory>
#include <string>

#include "app/core/app/CPGXApp.h"
#include "app/core/app/SupportFolder.h"
#include "app/panes/colour/CColPick.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/tools/ToolMessages.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/CTextList.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/platform/CAppBase.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

// The fixed entries at the head of the custom picker submenu.
constexpr int32_t kFixedCustomEntries = 3;

// Deletes every element of an array of owned pointers and empties it.
template <class T>
void DeleteAll(zCArray<T*>& array) {
    // Null elements are harmless here, which lets a caller keep single pointers out of the
    // deletion by setting their slots to null first, as BuildCustomPickerMenu does.
    for (int32_t i = 0; i < array.size; ++i) delete array.data[i];
    array.RemoveAll();
}

// Reports the failure with the text of the string.
void ReportPicker(uint32_t stringId) { ReportAppError(kCreateObjectError, stringId); }

// The application's custom picker folder: in the shipped resources.
zCFolderRef ApplicationPickerFolder() {
    auto* app = dynamic_cast<CAppBase*>(gApplication.Get());
    std::string base = app ? app->GetResourcesFolder() : std::string();
    zCString path(base.c_str());
    path += u"/";
    path += ColourPaneText(kColPickFolderNameId, 0);
    path += u"/";
    return zCFolderRef(path);
}

// The user's custom picker folder; false when the support folder cannot be named.
bool UserPickerFolder(zCFolderRef* folder) {
    // The folder is filled in two steps, so after a false return it may already name the support
    // folder; use it only when the answer is true.
    if (GetSupportFolder(*folder) != kSuccess) return false;
    return folder->Append(ColourPaneText(kColPickFolderNameId, 0)) == kSuccess;
}

// Whether the file opens read-only and holds an image.
bool HoldsImage(zCFRef& file) {
    zCFile stream;
    if (OpenOrChooseFile(stream, file, nullptr, zCFile::kReadOnly) != kSuccess || !stream.IsOpen()) return false;
    // The answer is taken while the stream is still open, because the test reads from it.
    const bool image = IsImageFile(&stream) != 0;
    (void)stream.Close();
    return image;
}

// Null without an application; BuildCustomPickerMenu then gives up before it looks at any folder,
// as it has nowhere to keep its menu.
CResourcePool* TextPool() { return gApplication ? gApplication->GetResourcePool(0) : nullptr; }

}  // namespace

zCString CColPick::MenuSafeName(const zCString& name) {
    zCString shown = name;
    (void)shown.ReplaceChar(u'>', u'_');
    (void)shown.ReplaceChar(u'~', u'_');
    // Only a leading percent sign is replaced, after the other two characters: "%a>b" becomes
    // "%a_b" and then "_a_b". The length test keeps an empty name from being indexed.
    if (shown.Length() > 0 && shown[0] == u'%') {
        zCString rest(u"_");
        rest += shown.Mid(1);
        shown = rest;
    }
    return shown;
}

zResult CColPick::SetCustomPickerImage(CImage* picture, int32_t redraw) {
    if (!picture) return kCreateObjectError;
    if (!wheel || !wheel->image) return kCreateObjectError;
    // The picture is written into the wheel widget's own image, over the computed colours.
    // PickFromImage later reads its colours from these same pixels.
    CImage* target = wheel->image;
    std::unique_ptr<CImage> scaled;
    CImage* source = picture;
    // Scaling goes into a temporary image of the wheel's size, so the caller's picture keeps its
    // own dimensions.
    if (picture->width != target->width || picture->height != target->height) {
        scaled = std::make_unique<CImage>(target->width, target->height);
        if (!scaled->valid) return kCreateObjectError;
        if (ScaleImage(scaled.get(), picture, 1) != kSuccess) {
            ReportPicker(kColPickCustomFailedId);
            return kSuccess;
        }
        source = scaled.get();
    }
    if (!source->valid || !target->valid || source->width <= 0 || target->width <= 0) return kCreateObjectError;
    std::unique_ptr<CImage> shape(CImage::CreateFromRes(kColPickWheelShapeId, nullptr, nullptr));
    if (!shape) return kResourceNotFound;
    // The source has the target's size by now, so matching the shape against it also fits the
    // shape to the wheel. The loop below relies on this: its bounds come from the source and the
    // target alone, yet it reads the mask at the same x and y.
    if (!shape->valid || shape->width != source->width || shape->height != source->height) return kCreateObjectError;
    // The pixels are read row by row below, so they must be unpacked first. When no scaling was
    // needed this unpacks the caller's own picture.
    if (source->IsCompressed() && source->Decompress() != kSuccess) return kCreateObjectError;
    if (shape->IsCompressed() && shape->Decompress() != kSuccess) return kCreateObjectError;
    {
        CImNav from(source, nullptr);
        CImNav mask(shape.get(), nullptr);
        CImNav to(target, nullptr);
        // This is the last check before the first write; keep anything that can fail above the
        // loop, or a failure would leave a half-replaced wheel.
        if (!from.valid || !mask.valid || !to.valid) return kCreateObjectError;
        const int32_t w = std::min(from.width, to.width);
        const int32_t h = std::min(from.height, to.height);
        for (int32_t y = 0; y < h; ++y) {
            const CPixel* in = from.Row(y);
            const CPixel* cut = mask.Row(y);
            CPixel* out = to.Row(y);
            for (int32_t x = 0; x < w; ++x) {
                // The lower alpha wins, so the shape can only take away from the picture: 0xFF
                // under a mask of 0x80 gives 0x80, and 0x40 under 0xFF stays 0x40. Pixels that end
                // at 0 cannot be picked.
                const CPixel alpha = std::min(in[x] >> 24, cut[x] >> 24);
                out[x] = (in[x] & 0x00FFFFFFu) | (alpha << 24);
            }
        }
    }
    if (wheelMarker) (void)wheelMarker->SetVisible(0, 0);
    // Set before the strip is rebuilt, so that the strip is drawn for the custom picker and not
    // for the mode.
    customPickerOn_ = 1;
    (void)BuildStripImage();
    return wheel->InvalidateBounds(redraw);
}

zResult CColPick::LoadPickerImage() {
    zCFRef chosen;
    const zResult asked = ChooseImageToOpen(rootWidget, &chosen);
    if (asked == kHandledResult) return kSuccess;
    CImage picture;
    // The order matters: the file is loaded only after the dialog gave one, and the picture is
    // applied only once it is valid. A local image is enough, since its pixels are copied into the
    // wheel.
    if (asked != kSuccess || LoadImageFromFileRef(chosen, &picture) != kSuccess || !picture.valid ||
        SetCustomPickerImage(&picture, 1) != kSuccess) {
        ReportPicker(kColPickLoadFailedId);
    }
    return kSuccess;
}

zResult CColPick::ChooseCustomPicker(int32_t index, int32_t redraw) {
    (void)redraw;
    // The index is a menu item id handed out by BuildCustomPickerMenu and is valid only for the
    // files of its latest run.
    if (index < 0 || index >= customPickerFiles_.size || !customPickerFiles_.data[index]) {
        ReportPicker(kColPickCustomFailedId);
        return kSuccess;
    }
    CImage picture;
    if (LoadImageFromFileRef(*customPickerFiles_.data[index], &picture) != kSuccess || !picture.valid) {
        ReportPicker(kColPickCustomFailedId);
        return kSuccess;
    }
    CImage* shown = &picture;
    std::unique_ptr<CImage> scaled;
    // Scaled to the widget's size here; SetCustomPickerImage scales again only if the wheel's
    // image has another size than the widget.
    if (wheel && (picture.width != wheel->GetWidth() || picture.height != wheel->GetHeight())) {
        scaled = std::make_unique<CImage>(wheel->GetWidth(), wheel->GetHeight());
        if (!scaled->valid || ScaleImage(scaled.get(), &picture, 1) != kSuccess) {
            ReportPicker(kColPickCustomFailedId);
            return kSuccess;
        }
        shown = scaled.get();
    }
    (void)SetCustomPickerImage(shown, 1);
    return kSuccess;
}

zResult CColPick::BuildCustomPickerMenu() {
    // The files go first because item ids are positions in this array, and the numbering starts
    // again at 0.
    ClearCustomPickerFiles();
    CResourcePool* pool = TextPool();
    // A menu already in the pool is reused and refilled; a new one is deleted here only if the
    // pool refuses it.
    auto* menu = pool ? dynamic_cast<CTextList*>(pool->FindById(kColPickCustomMenuId)) : nullptr;
    if (!menu) {
        menu = CTextList::CreateFromRes(kColPickCustomMenuId, nullptr, nullptr);
        if (!menu) return kCreateObjectError;
        if (!pool || pool->Add(menu) != kSuccess) {
            delete menu;
            return kCreateObjectError;
        }
    }
    // Removing from the end keeps the remaining indices steady: with five entries, 4 and then 3
    // go, and 0 to 2 stay. An old entry that could not be removed ends the build.
    for (int32_t i = menu->texts.size - 1; i >= kFixedCustomEntries; --i) (void)menu->RemoveAt(i);
    if (menu->texts.size > kFixedCustomEntries) return kCreateObjectError;

    zCFolderRef appFolder = ApplicationPickerFolder();
    if (!appFolder.Exists()) {
        (void)appFolder.Create();
        return kSuccess;
    }
    zCArray<zCFolderRef*> listed;
    if (const zResult r = ListFolderContents(appFolder, nullptr, &listed)) {
        DeleteAll(listed);
        return r;
    }
    zCArray<zCFolderRef*> user;
    zCFolderRef userFolder;
    if (UserPickerFolder(&userFolder)) {
        if (!userFolder.Exists()) {
            (void)userFolder.Create();
        } else if (auto* self = new zCFolderRef(userFolder)) {
            // The user's folder itself goes in ahead of its subfolders, so pictures lying directly
            // in it are offered under its own name.
            if (user.Add(self) != kSuccess) delete self;
            (void)ListFolderContents(userFolder, nullptr, &user);
        }
    }
    // A user folder named like none of the application's becomes a folder of its own.
    for (int32_t i = 0; i < user.size;) {
        const zCString name = user.data[i]->GetName();
        bool known = false;
        for (int32_t j = 0; j < listed.size && !known; ++j) known = listed.data[j]->GetName().CompareNoCase(name) == 0;
        // Ownership moves with the pointer, so it must leave the user array or it would be deleted
        // twice at the end. The index stays put after a removal because the next folder slides
        // into its place. Folders left behind share a name with a listed one and add their files
        // to its list below.
        if (!known && listed.Add(user.data[i]) == kSuccess) {
            user.RemoveAt(i, 1);
        } else {
            ++i;
        }
    }

    int32_t folders = 0;
    // The limit counts folders that got an entry, so a folder without pictures does not use up one
    // of the twenty.
    for (int32_t i = 0; i < listed.size && folders < kColPickMaxFolders; ++i) {
        zCFolderRef* folder = listed.data[i];
        const zCString name = folder->GetName();
        zCString listName(kColPickFolderListPrefix);
        listName += MenuSafeName(name);
        auto* list = pool ? dynamic_cast<CTextList*>(pool->FindByName(listName)) : nullptr;
        // Remembers who owns the list: a new one is deleted here if it ends up unused, while one
        // found in the pool must be left there.
        const bool made = list == nullptr;
        if (list) {
            (void)list->RemoveAll();
        } else {
            list = new CTextList();
            if (!list) continue;
            list->name = listName;
        }
        zCArray<zCFRef*> files;
        (void)ListFolderContents(*folder, &files, nullptr);
        for (int32_t j = 0; j < user.size; ++j)
            if (user.data[j]->GetName().CompareNoCase(name) == 0) (void)ListFolderContents(*user.data[j], &files, nullptr);
        int32_t found = 0;
        for (int32_t j = 0; j < files.size; ++j) {
            zCFRef* file = files.data[j];
            if (!HoldsImage(*file)) continue;
            // Taken before the file is added, so it equals the position the file gets and serves
            // as its item id. If the first folder holds three pictures they get 0 to 2, and the
            // next folder starts at 3.
            const int32_t index = customPickerFiles_.size;
            if (customPickerFiles_.Add(file) != kSuccess) continue;
            // The pane's array owns the file now; the empty slot keeps DeleteAll from freeing it.
            files.data[j] = nullptr;
            if (list->Add(MenuSafeName(file->GetFileName()), static_cast<uint32_t>(index)) == kSuccess) ++found;
        }
        DeleteAll(files);
        if (found == 0) {
            if (made) delete list;
            continue;
        }
        if (made && (!pool || pool->Add(list) != kSuccess)) {
            delete list;
            continue;
        }
        // The entry joins the shown name and the list's name with ">", which is why both use the
        // cleaned name: "Oil>Wet" gives "Oil_Wet>CUSTOMPICKER-Oil_Wet".
        zCString entry = MenuSafeName(name);
        entry += u">";
        entry += listName;
        if (menu->Add(entry, static_cast<uint32_t>(folders)) == kSuccess) ++folders;
    }
    DeleteAll(listed);
    DeleteAll(user);
    return kSuccess;
}

int32_t CColPick::PickFromImage(CWidget* target, zHandledCell* handled, const zCPoint* press) {
    *handled = reinterpret_cast<zHandledCell>(target);
    if (!wheel || !wheel->image) return 0;
    CImage* picture = wheel->image;
    if (picture->IsCompressed() && picture->Decompress() != kSuccess) return 0;
    // Returns 0 when there is nothing to pick at the point, and otherwise the answer to the sent
    // colour; a nonzero answer ends the drag.
    const auto pick = [&](const zCPoint& p) -> int32_t {
        CImNav nav(picture, nullptr);
        // The pointer can leave the wheel while the button is held, so points outside the picture
        // are ignored.
        if (!nav.valid || p.x < 0 || p.y < 0 || p.x > nav.width - 1 || p.y > nav.height - 1) return 0;
        const CPixel pixel = nav.At(p.x, p.y);
        if ((pixel >> 24) == 0) return 0;
        // Pixels on the wheel's soft edge are partly transparent, but the picked colour is made
        // opaque: 0x80336699 is taken as 0xFF336699.
        colour_.FromColour(pixel | 0xFF000000u);
        return SendColour();
    };
    {
        CImNav nav(picture, nullptr);
        if (!nav.valid) return 0;
    }
    // The press itself picks first, so a click without any movement still chooses a colour.
    if (press) {
        zCPoint at = *press;
        if (const int32_t r = pick(at)) return r;
    }
    zCPoint start = ColourPaneMouseInWindow();
    target->PointFromWindow(start);
    int32_t result = 0;
    const HeldPressEnd end = FollowHeldPress(target, life_, [&] {
        zCPoint p = ColourPaneMouseInWindow();
        target->PointFromWindow(p);
        // While the pointer rests on the starting point the drag goes on without sending the
        // colour again.
        if (p.x == start.x && p.y == start.y) return true;
        result = pick(p);
        return result == 0;
    });
    // When the drag ends with kGone the result is dropped, and no member of the pane is touched
    // after the loop.
    return end == HeldPressEnd::kGone ? 0 : result;
}
