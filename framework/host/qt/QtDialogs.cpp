#include "framework/host/qt/QtDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTranslator>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>
#include <utility>

#include "framework/host/MemoryShort.h"
#include "framework/host/memory.h"
#include "framework/host/qt/QtAlert.h"

namespace host {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

QString FromUTF8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
std::string ToUTF8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The toolkit's dialog, made so that memory running out while it is made leaves nothing
// of it behind. The toolkit's own code runs no cleanup as an exception passes through it:
// the bases its constructor had finished are undone here as the language would undo
// them, which takes back what they had posted or registered. A dialog whose widget part
// was not finished cannot be undone: its storage is left as it is, so that nothing the
// toolkit still holds of it points at freed memory. Throws what the making threw. No
// parent: a half-made child would stay among its parent's.
std::unique_ptr<QFileDialog> MakeFileDialog() {
    void* place = ::operator new(sizeof(QFileDialog));
    std::memset(place, 0, sizeof(QFileDialog));
    try {
        return std::unique_ptr<QFileDialog>(new (place) QFileDialog(nullptr));
    } catch (...) {
        auto* made = static_cast<QFileDialog*>(place);
        const bool begun = *static_cast<void**>(place) != nullptr;
        if (begun && typeid(*static_cast<QObject*>(made)) == typeid(QFileDialog)) {
            made->QDialog::~QDialog();
            ::operator delete(place);
        } else if (begun && typeid(*static_cast<QObject*>(made)) == typeid(QDialog)) {
            made->QWidget::~QWidget();
            ::operator delete(place);
        } else if (!begun) {
            ::operator delete(place);
        }
        throw;
    }
}

// A dialog of the toolkit's own kind over the current window, opening in `folder`.
void Prepare(QFileDialog& dialog, const std::string& folder) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    StayAboveCurrentWindow(dialog);
    if (!folder.empty()) dialog.setDirectory(FromUTF8(folder));
}

// The first selected path of an accepted dialog; empty when cancelled or nothing chosen.
QString Answer(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

// Offers the folders and the files the caller's test lets through; a file memory cannot
// name for the test is not offered.
class FileFilter final : public QSortFilterProxyModel {
public:
    FileFilter(std::function<bool(const std::string&)> show, QObject* parent)
        : QSortFilterProxyModel(parent), show_(std::move(show)) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || IfMemoryShort(false, [&] { return show_(ToUTF8(files->filePath(index))); });
    }

private:
    std::function<bool(const std::string&)> show_;
};

// The toolkit's translation of its own words into the dialogs' language, swapped when
// the language changed since the last dialog. English needs none.
void SpeakDialogLanguage(QApplication& app) {
    static QTranslator* translator = nullptr;  // kept for the rest of the process
    static std::string spoken;
    const std::string& wanted = DialogLanguage();
    if (translator && wanted == spoken) return;
    if (!translator) translator = new QTranslator(&app);
    spoken = wanted;
    QCoreApplication::removeTranslator(translator);
    if (wanted.empty() || wanted == "en") return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QStringLiteral("qtbase_") + FromUTF8(wanted), folder))
        QCoreApplication::installTranslator(translator);
}

// The name of the filter for every file, in the dialogs' language.
QString AllFilesName() {
    QString name = QFileDialog::tr("All Files (*)");
    if (name.endsWith(QStringLiteral(" (*)"))) name.chop(4);
    return name;
}

// A filter item that lists what it names: the name, the patterns as the user reads
// them, then (hidden from view) the patterns the toolkit matches, which the toolkit
// compares case by case, so each also in upper case. Without patterns: every file.
QString FilterItem(const QString& name, const std::vector<std::string>& patterns, bool showPatterns) {
    if (patterns.empty()) return name + QStringLiteral(" (*)");
    QStringList shown;
    QStringList matched;
    for (const std::string& pattern : patterns) {
        const QString text = FromUTF8(pattern);
        shown << text;
        matched << text;
        if (text.toUpper() != text) matched << text.toUpper();
    }
    QString item = name;
    if (showPatterns) item += QStringLiteral(" (") + shown.join(QLatin1Char(' ')) + QLatin1Char(')');
    return item + QStringLiteral(" (") + matched.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

QApplication* WidgetApplication() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        if (QCoreApplication::instance()) return nullptr;
        // Without a display the toolkit would end the process instead of failing.
        if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return nullptr;
        static int argc = 1;
        static char name[] = "zorvik";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);  // kept for the rest of the process
    }
    SpeakDialogLanguage(*app);
    return app;
}

namespace {

// What a dialog needs of the address space while it is made and shown: its widgets and
// the stack of the thread that lists its folder.
constexpr int64_t kDialogRoomBytes = int64_t{12} << 20;

// Shows a dialog in the room kept aside for an alert. The toolkit does not come through
// memory running out while it makes a dialog (a thread cut short crashes undoing
// itself), so a dialog is made only where there is room for it, and without that room
// is answered as memory short before anything of it is made. Memory that runs out
// anyway, as the toolkit throws, is a dialog that failed, not the end of the program.
template <class Show>
DialogAnswer InKeptRoom(Show&& show) {
    ReleaseMemoryReserve();
    const DialogAnswer answer = IfMemoryShort(DialogAnswer::kNoMemory, [&] {
        return AvailableMemory() >= kDialogRoomBytes ? show() : DialogAnswer::kNoMemory;
    });
    RetakeMemoryReserve();
    return answer;
}

}  // namespace

DialogAnswer QtDialogs::Open(const OpenDialogRequest& request, std::string& path) {
    return InKeptRoom([&] { return OpenDialog(request, path); });
}

DialogAnswer QtDialogs::OpenDialog(const OpenDialogRequest& request, std::string& path) {
    if (!WidgetApplication()) return DialogAnswer::kFailed;
    const std::unique_ptr<QFileDialog> made = MakeFileDialog();
    QFileDialog& dialog = *made;
    Prepare(dialog, request.startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (request.showFile) dialog.setProxyModel(new FileFilter(request.showFile, &dialog));
    const QString name = request.filterName.empty() ? AllFilesName() : FromUTF8(request.filterName);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(FilterItem(name, request.filterPatterns, true));
    const QString chosen = Answer(dialog);
    if (chosen.isEmpty()) return DialogAnswer::kCancelled;
    path = ToUTF8(chosen);
    return DialogAnswer::kChosen;
}

DialogAnswer QtDialogs::Save(const SaveDialogRequest& request, std::string& folder, std::string& name) {
    return InKeptRoom([&] { return SaveDialog(request, folder, name); });
}

DialogAnswer QtDialogs::SaveDialog(const SaveDialogRequest& request, std::string& folder, std::string& name) {
    if (!WidgetApplication()) return DialogAnswer::kFailed;
    const std::unique_ptr<QFileDialog> made = MakeFileDialog();
    QFileDialog& dialog = *made;
    Prepare(dialog, request.startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.types.empty()) {
        QStringList items;
        for (size_t i = 0; i < request.types.size(); ++i) {
            const std::vector<std::string> none;
            const auto& patterns = i < request.typePatterns.size() ? request.typePatterns[i] : none;
            items << FilterItem(FromUTF8(request.types[i]), patterns, false);
        }
        if (request.allFilesItem) items << FilterItem(AllFilesName(), {}, false);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(items);
        if (request.selectedType >= 0 && request.selectedType < items.size()) {
            dialog.selectNameFilter(items.at(request.selectedType));
        }
    }
    dialog.selectFile(FromUTF8(request.name));
    // The popup is told apart by its index, so items of the same text stay distinct.
    auto* popup = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (popup && !request.types.empty()) {
        if (request.selectedType >= 0 && request.selectedType < popup->count()) {
            popup->setCurrentIndex(request.selectedType);
        }
        // A name memory cannot change for the new type stays as it was.
        QObject::connect(popup, &QComboBox::currentIndexChanged, &dialog, [&dialog, &request](int index) {
            if (index < 0 || !request.typeChanged) return;
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!field) return;
            (void)RunUnlessMemoryShort(
                [&] { field->setText(FromUTF8(request.typeChanged(index, ToUTF8(field->text())))); });
        });
    }
    const QString chosen = Answer(dialog);
    if (chosen.isEmpty()) return DialogAnswer::kCancelled;
    const QFileInfo file(chosen);
    folder = ToUTF8(file.absolutePath());
    name = ToUTF8(file.fileName());
    return DialogAnswer::kChosen;
}

DialogAnswer QtDialogs::ChooseFolder(const std::string& startFolder, std::string& folder) {
    return InKeptRoom([&] { return FolderDialog(startFolder, folder); });
}

DialogAnswer QtDialogs::FolderDialog(const std::string& startFolder, std::string& folder) {
    if (!WidgetApplication()) return DialogAnswer::kFailed;
    const std::unique_ptr<QFileDialog> made = MakeFileDialog();
    QFileDialog& dialog = *made;
    Prepare(dialog, startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QString chosen = Answer(dialog);
    if (chosen.isEmpty()) return DialogAnswer::kCancelled;
    folder = ToUTF8(chosen);
    return DialogAnswer::kChosen;
}

}  // namespace host
