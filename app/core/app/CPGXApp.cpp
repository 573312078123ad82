#include "app/core/app/CPGXApp.h"

#include <string_view>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/PaintingFile.h"
#include "app/core/menu/COSMenuManager.h"
#include "app/core/undo/CPGXUndoManager.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "framework/FileIO/zCFPath.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/host/dialogs.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/ShellAlerts.h"
#include "framework/text/font/zCFont.h"

const char16_t kSupportEmail[] = u"support@kelvran.example";
const char16_t kSupportPage[] = u"https://support.kelvran.example/";
const char16_t kHomePage[] = u"https://www.kelvran.example/";

namespace {

constexpr uint32_t kUntitledNameId = 0xB2D05E06;
constexpr uint32_t kDocumentOpenFailedId = 0xB2D05E14;
constexpr uint32_t kSavePromptFailedId = 0xB2D05F29;
constexpr uint32_t kExtraFontPathId = 4054;
constexpr uint32_t kExtraFontId = 4050;
const char16_t kBlanks[] = u"\t \n\r";

CPGXApp* gPGXApp = nullptr;

bool IsMissing(const zCString& text) { return text.Length() >= 2 && text[0] == u'%' && text[1] == u'%'; }


zCString TableField(uint32_t id) {
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    return table ? table->GetStringField(id, 0) : StringTableErrorText();
}

// Writes the word as the language file: a byte-order mark, the word and LF CR, beside
// the target and renamed over it.
void WriteLanguageFile(const zCString& path, const char16_t* word) {
    zCFile file;
    zCSaveBeside beside;
    if (beside.Begin(zCFPath(path), file) != kSuccess) return;
    if (file.WriteU16(0xFEFF) != kSuccess || file.WriteString(zCString(word), 1) != kSuccess) return;
    (void)beside.Commit(file);
}

// The first line of the language file. A file that begins with a UTF-16 byte-order mark,
// as the program writes it, is read as UTF-16; any other as UTF-8, which is what a text
// editor saves (its own mark, when there is one, dropped). The word is short: what lies
// past the first few hundred bytes cannot belong to it.
zResult ReadLanguageLine(zCFile& file, zCString& line) {
    char bytes[256];
    uint32_t done = 0;
    if (const zResult r = file.ReadCounted(bytes, static_cast<int32_t>(sizeof bytes), &done)) return r;
    std::string_view text(bytes, done);
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        if (const zResult r = file.Rewind()) return r;
        return file.ReadString(line);
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    text = text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3)));
    line.AssignUTF8(text);
    return kSuccess;
}

}  // namespace

CPGXApp* GetPGXApp() { return gPGXApp; }

uint32_t InterfaceLanguageId() {
    const CPGXApp* app = dynamic_cast<CPGXApp*>(gApplication.Get());
    return app ? app->languageId : kFirstLanguageId;
}

void ReportAppError(zResult code, uint32_t stringId) {
    const zCString text = TableField(stringId);
    if (CPGXApp* app = GetPGXApp()) {
        (void)app->ReportError(code, text);  // reporting is the last step: there is nothing to report its failure to
        return;
    }
    ::ReportError(code, text.ToSystemCString());
}

namespace {

// The framework's reports of memory that ran out, under the application's title for it,
// so that they read as the application's own do: false while there is no such title.
bool ReportOutOfMemory(const char* message) {
    CPGXApp* app = GetPGXApp();
    zCStringTable* table = app ? app->GetStringTable() : nullptr;
    if (!table || IsMissing(table->GetStringField(kErrorTitleBaseId + static_cast<uint32_t>(kOutOfMemory), 0)))
        return false;
    (void)app->ReportError(kOutOfMemory, message ? zCString(message) : zCString());  // reporting is the last step
    return true;
}

}  // namespace

CPGXApp::CPGXApp() {
    SetResourcesFolderName(zCString(u"Resources"));
    gPGXApp = this;
    gOutOfMemoryReport = ReportOutOfMemory;
    host::SetMenuEventListener(this);
}

CPGXApp::~CPGXApp() {
    if (gBackbone.Get() == backbone_.get()) gBackbone.Install(nullptr);
    backbone_.reset();
    if (gPGXApp == this) {
        gPGXApp = nullptr;
        gOutOfMemoryReport = nullptr;
    }
    host::MenuEventListener* listener = host::SetMenuEventListener(nullptr);
    if (listener != this) host::SetMenuEventListener(listener);
}

CPGXBackdrop* CPGXApp::GetBackdrop() const { return dynamic_cast<CPGXBackdrop*>(gRootWidget.Get()); }

zCString CPGXApp::ChosenStringFile() const { return GetSystemStringFileName(); }

void CPGXApp::ChooseLanguage() {
    zCFile system;
    if (OpenRelativeFile(system, zCString(u"system.zsf"), zCFile::kReadOnly, 0) != kSuccess) return;
    const zCString folderName = zCStringTable::GetStringFieldFromFile(&system, kApplicationFolderNameId, 0);
    const zCString fileName = zCStringTable::GetStringFieldFromFile(&system, kLanguageFileNameId, 0);
    if (IsMissing(folderName) || IsMissing(fileName)) return;
    zCFolderRef preferences;
    if (GetPreferencesFolder(preferences) != kSuccess) return;
    zCString folder = preferences.GetPath();
    folder += u"Tessivar/";
    folder += folderName;
    // The language file is never made in a folder that is not there yet.
    if (!zCFolderRef(folder).Exists()) return;
    zCString path = folder;
    path += u"/";
    path += fileName;
    if (!zCFRef(path).Exists()) {
        const int32_t language = GetInterfaceLanguage();
        const char16_t* word = language == 0 ? u"ENGLISH" : language == 1 ? u"FRENCH" : language == 2 ? u"GERMAN" : nullptr;
        if (word) WriteLanguageFile(path, word);
    }
    zCFile languageFile;
    if (languageFile.Open(zCFPath(path), zCFile::kReadOnly) != kSuccess) return;
    zCString line;
    if (ReadLanguageLine(languageFile, line) != kSuccess) return;
    line.Trim(zCString(kBlanks));
    for (uint32_t id = kFirstLanguageId; id < kLanguageIdEnd; ++id) {
        if (!SameUnits(zCStringTable::GetStringFieldFromFile(&system, id, 0), line)) continue;
        SetSystemStringFileName(zCString(StringTableOfLanguage(id)));
        return;
    }
}

zResult CPGXApp::LoadSystemResources() {
    // The format texts kept were those of the table loaded before.
    formatTexts_.RemoveAll();
    ChooseLanguage();
    zCFile chosen;
    if (OpenRelativeFile(chosen, GetSystemStringFileName(), zCFile::kReadOnly, 0) != kSuccess)
        SetSystemStringFileName(zCString(u"system.zsf"));
    (void)chosen.Close();  // closing after use: the work it ends is already done or reported
    // The file dialogs' own words follow the table chosen.
    const zCString table = GetSystemStringFileName();
    host::SetDialogLanguage(SameUnits(table, zCString(u"system_FR.zsf"))   ? "fr"
                            : SameUnits(table, zCString(u"system_DE.zsf")) ? "de"
                                                                           : "en");
    if (const zResult r = CAppBase::LoadSystemResources()) return r;

    const zCString fontPath = GetStringTable()->GetStringField(kExtraFontPathId, 0);
    if (!IsMissing(fontPath)) {
        zCFile font;
        if (OpenRelativeFile(font, fontPath, zCFile::kReadOnly, 0) == kSuccess) {
            if (const zResult r = zCFont::CreateFromRes(kExtraFontId, &font, nullptr)) return r;
        }
    }
    return GetStringTable()->MergeFromFile(zCString(u"version.zsf"), 1);
}

const CFormatTexts* CPGXApp::FormatTextsOf(uint32_t id) {
    CFormatTexts* texts = nullptr;
    for (int32_t i = 0; i < formatTexts_.size && !texts; ++i)
        if (formatTexts_.data[i].id == id) texts = &formatTexts_.data[i];
    if (texts && texts->whole) return texts;
    if (!texts) {
        if (formatTexts_.SetSize(formatTexts_.size + 1) != kSuccess) return nullptr;
        texts = &formatTexts_.data[formatTexts_.size - 1];
    }
    texts->Read(id);
    return texts;
}

void CPGXApp::ReplaceProviderText(uint32_t id, const zCString& defaultText, const zCString& providerText) {
    zCString text = GetStringTable()->GetStringField(id, 0);
    if (IsMissing(text) || IsMissing(providerText)) return;
    text.Replace(defaultText, providerText);
    (void)GetStringTable()->SetString(id, text);  // a provider text that cannot be stored leaves the default one
}

void CPGXApp::ApplyProviderStrings() {
    zCFile file;
    if (OpenRelativeFile(file, zCString(u"provider.zsf"), zCFile::kReadOnly, 0) != kSuccess) return;
    std::unique_ptr<zCStringTable> provider(zCStringTable::Create(&file, 1));
    if (!provider) return;
    const zCString email = provider->GetStringByKey(zCString(u"OEM_SupportEmail"));
    const zCString page = provider->GetStringByKey(zCString(u"OEM_SupportPage"));
    for (uint32_t id : {0xB2D05F11u, 0xB2D05F10u, 0xB2D05E1Au, 0xB2D05F2Du, 0xB2D05FCEu, 0xB2D05FD3u, 0xB2D05FD4u,
                        0xB2D05FEAu})
        ReplaceProviderText(id, zCString(kSupportEmail), email);
    ReplaceProviderText(0xB2D05E1C, zCString(kSupportPage), page);
    ReplaceProviderText(0xB2D05F2D, zCString(kHomePage), page);
}

zResult CPGXApp::ReportError(zResult code, const zCString& message) {
    // A handled result was told where it was handled: it is never reported again.
    if (code == kHandledResult || ReportsHeld()) return kSuccess;
    const zCString title = GetStringTable()->GetStringField(kErrorTitleBaseId + static_cast<uint32_t>(code), 0);
    if (IsMissing(title)) return kSuccess;
    CCursorStateGuard cursors;
    CSystemCursorGuard arrow;
    CHeartbeatPause pause;
    (void)ShowErrorAlert(message, title);  // reporting is the last step: there is nothing to report its failure to
    return kSuccess;
}

zResult CPGXApp::CreateMainWindow(const zCString& path) {
    RemoveStalePaintingAsides();
    CPGXUndoManager::RemoveStaleHistories();
    const zCString ownLanguage = GetStringTable()->GetStringField(kLanguageNameId, 0);
    for (uint32_t id = kFirstLanguageId; id < kLanguageIdEnd; ++id)
        if (SameUnits(GetStringTable()->GetStringField(id, 0), ownLanguage)) languageId = id;
    ApplyProviderStrings();

    std::unique_ptr<CPGXBackdrop> backdrop(new CPGXBackdrop());
    if (!backdrop) {
        // reporting is the last step: there is nothing to report its failure to
        (void)ReportError(kCreateObjectError, zCString("Error creating the Backdrop."));
        return kCreateObjectError;
    }
    if (const zResult r = backdrop->LoadFromResByName(zCString(u"Kelvran"), nullptr, nullptr)) {
        // reporting is the last step: there is nothing to report its failure to
        (void)ReportError(r, zCString("Error getting Kelvran Backdrop from resources."));
        return r;
    }
    backbone_.reset(new CPGXBackbone());
    if (!backbone_) return kCreateObjectError;
    gBackbone.Install(backbone_.get());
    gRootWidget.Install(backdrop.get());
    const zResult made = CreateWindow(backdrop.get(), -1, kWindowPlaceCentreX | kWindowPlaceCentreY,
                                      zCFPoint(1024.0f, 768.0f), zCFPoint(-1.0f, -1.0f), nullptr, 1);
    if (made != kSuccess) {
        // reporting is the last step: there is nothing to report its failure to
        (void)ReportError(made, zCString("Error creating a new Kelvran window."));
        gRootWidget.Install(nullptr);
        return made;
    }
    CPGXBackdrop* root = backdrop.release();

    // The new painting comes first, so that the window shows it behind any alert about
    // the file named at start-up; a file that opens takes its place.
    CProjectInfo project;
    project.width = root->GetWidth();
    project.height = root->GetHeight();
    project.name = GetStringTable()->GetString(kUntitledNameId);
    project.units = root->sizeUnit;
    Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project);
    if (path.Length() > 0) {
        (void)root->Present();
        // The user's text, kept whole and made absolute: the painting is known by the
        // file it names, whatever folder the program was started from.
        zCFRef file;
        (void)file.SetOSPath(path);  // only out of memory fails: the text is then left short
        (void)root->OpenPainting(&file, 1);
    }
    HeartbeatOn();
    return kSuccess;
}

bool CPGXApp::DeferToSavePrompt() {
    int32_t modified = 0;
    if (Query(MsgTo::kBackbone, kMsgProjectModified, nullptr, &modified) != kSuccess || !modified) return false;
    if (Send(MsgTo::kRoot, kMsgShowSavePrompt, nullptr, 0) == kSuccess) return true;
    ReportAppError(kBadParameter, kSavePromptFailedId);
    return false;
}

int32_t CPGXApp::CloseRequest() {
    (void)RestoreWindow();  // a window that cannot be restored keeps its frame
    return DeferToSavePrompt() ? kSuccess : kHandledResult;
}

void CPGXApp::Quit() {
    // Once quitting, the painting was dealt with and the preferences written: a quit
    // that follows (the one after the loop) only closes what is left.
    if (IsQuitting()) {
        CAppMac::Quit();
        return;
    }
    if (quitHolds_ > 0) {
        quitHeld_ = true;
        return;
    }
    if (DeferToSavePrompt()) return;
    if (CWindowBase* window = GetCurrentWindowGlobal())
        // quitting: preferences that cannot be written are the old ones next time
        if (auto* backdrop = dynamic_cast<CPGXBackdrop*>(window->GetRootWidget())) (void)backdrop->WritePreferences();
    CAppMac::Quit();
}

int32_t CPGXApp::FilterEvent(const host::MenuEvent& event) {
    const bool menuCommand = event.eventClass == host::kEventClassCommand && event.kind == host::kEventProcessCommand &&
                             event.attributes == host::kCommandFromMenu;
    const bool menuOpening = event.eventClass == host::kEventClassMenu && event.kind == host::kEventMenuOpening;
    if (!menuCommand && !menuOpening) return 0;
    CWindowBase* window = GetCurrentWindowGlobal();
    auto* backdrop = window ? dynamic_cast<CPGXBackdrop*>(window->GetRootWidget()) : nullptr;
    CMenuBarRole* menuBar = backdrop ? backdrop->Panes().Get<CMenuBarRole>() : nullptr;
    COSMenuManager* manager = menuBar ? menuBar->GetMenuManager() : nullptr;
    return manager ? manager->HandleMenuEvent(event) : kHandledResult;
}

zResult CPGXApp::OwedTickWork() {
    if (quitHeld_ && quitHolds_ == 0) {
        quitHeld_ = false;
        OnQuit();
        Quit();
    }
    return kSuccess;
}

zResult CPGXApp::PerTickWork() {
    if (backbone_ && backbone_->IsUpdateRunning()) return backbone_->RunUpdateIdle();
    return kSuccess;
}

int32_t CPGXApp::OpenDocuments(const zCString* paths, int32_t count) {
    if (CPGXBackdrop* backdrop = GetBackdrop()) return backdrop->OpenDocuments(paths, count);
    ReportAppError(kBadParameter, kDocumentOpenFailedId);
    return kSuccess;
}
