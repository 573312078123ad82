/*
 * These tests open the toolkit's file dialogs and operate them from inside their modal loops. Each
 * one first queues an action with WhenDialogShows, then makes the blocking call on QtDialogs; the
 * action inspects the dialog and accepts or rejects it, and the test checks the answer and the
 * output strings. The fixture gives each test a fresh folder with one file and one subfolder. The
 * last test needs no toolkit: it checks how a scripted backend takes the place of the current one.
 */
#include "framework/host/qt/QtDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/host/fake/FakeDialogs.h"
#include "tests/support/QtModal.h"
#include "tests/support/TempFolder.h"

// The toolkit's font lookup keeps its font configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Has to be called before the dialog is opened, because the opening call does not return until the
// action has closed the dialog. What the action captures by reference must still be alive then.
void WhenDialogShows(std::function<void(QFileDialog&)> act) { qtmodal::WhenShown<QFileDialog>(std::move(act)); }

// Finds the name field by the object name the toolkit gives it in its own widget dialog; the
// result is null when the dialog has no such child.
QLineEdit* NameField(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

class QtDialogsTest : public ::testing::Test {
protected:
    // The toolkit's file dialog keeps its history in the configuration home, which it
    // finds once per process: the process's own folder, not the account's, which other
    // tests and runs write at the same time.
    static void SetUpTestSuite() {
        // Static, so the folder is made once and stays until the process ends, as long as the
        // environment variable names it.
        static TempFolder config;
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    }
    void SetUp() override {
        // The widget application comes first, as no widget can be made without it; the folder's
        // contents are what the tests select.
        qtmodal::NeedWidgetApplication();
        std::ofstream(folder.File("a.png")) << "png";
        std::filesystem::create_directory(folder.File("sub"));
    }
    TempFolder folder;
    host::QtDialogs dialogs;
};

TEST_F(QtDialogsTest, OpenAnswersTheChosenFile) {
    WhenDialogShows([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.Path());
        dialog.selectFile(QString::fromStdString(folder.File("a.png")));
        // accept is protected in QFileDialog but public in QDialog, so the call goes through the
        // base class; being virtual, it still runs the file dialog's own version.
        static_cast<QDialog&>(dialog).accept();
    });
    std::string path;
    host::OpenDialogRequest request{folder.Path(), [](const std::string&) { return true; }, {}, {}};
    EXPECT_EQ(dialogs.Open(request, path), host::DialogAnswer::kChosen);
    EXPECT_EQ(path, folder.File("a.png"));
}

TEST_F(QtDialogsTest, RejectedDialogsAreCancelled) {
    // A value no dialog would produce: after three cancelled calls it must still be there, which
    // shows that cancelling leaves the output alone.
    std::string path = "unchanged";
    std::string name;
    WhenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.Open({folder.Path(), {}, {}, {}}, path), host::DialogAnswer::kCancelled);
    WhenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.Save({folder.Path(), "x.png", {}, 0, false, {}, {}}, path, name), host::DialogAnswer::kCancelled);
    WhenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.ChooseFolder(folder.Path(), path), host::DialogAnswer::kCancelled);
    EXPECT_EQ(path, "unchanged");
}

TEST_F(QtDialogsTest, SavePopupRenamesThroughTheCallerAndAnswersFolderAndName) {
    std::vector<std::pair<int32_t, std::string>> asked;
    // The dialog is to start on index 1, the Photoshop type, with bild.psd as its name.
    host::SaveDialogRequest request{folder.Path(), "bild.psd", {"PNG (*.png)", "Photoshop ü"}, 1, true,
                                    [&](int32_t index, const std::string& name) {
                                        asked.emplace_back(index, name);
                                        // Swaps a four-character ending: bild.psd loses .psd and
                                        // becomes bild.png.
                                        return name.substr(0, name.size() - 4) + ".png";
                                    },
                                    {}};
    WhenDialogShows([&](QFileDialog& dialog) {
        auto* popup = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->count(), 3);  // the two types and all files
        EXPECT_EQ(popup->currentIndex(), 1);
        EXPECT_TRUE(popup->itemText(1).startsWith(QString::fromUtf8("Photoshop ü")));
        ASSERT_NE(NameField(dialog), nullptr);
        EXPECT_EQ(NameField(dialog)->text().toStdString(), "bild.psd");
        // Choosing the PNG type must call the rename function at once, since the name field is
        // read on the next line, before the dialog is accepted.
        popup->setCurrentIndex(0);
        EXPECT_EQ(NameField(dialog)->text().toStdString(), "bild.png");
        static_cast<QDialog&>(dialog).accept();
    });
    std::string chosenFolder, name;
    EXPECT_EQ(dialogs.Save(request, chosenFolder, name), host::DialogAnswer::kChosen);
    EXPECT_EQ(chosenFolder, folder.Path());
    EXPECT_EQ(name, "bild.png");
    // Exactly one call, with the new index 0 and the name as it was before; opening the dialog on
    // index 1 must not ask for a rename.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(int32_t(0), std::string("bild.psd")));
}

TEST_F(QtDialogsTest, EveryFilterListsWhatItNames) {
    WhenDialogShows([](QFileDialog& dialog) {
        ASSERT_EQ(dialog.nameFilters().size(), 1);
        EXPECT_TRUE(dialog.nameFilters().at(0).startsWith(QStringLiteral("Kelvran Painting (*.kvp) (")))
            << dialog.nameFilters().at(0).toStdString();
        // The request gives only the lower-case pattern, yet files ending in upper case have to be
        // listed too, so the dialog adds that form itself.
        EXPECT_TRUE(dialog.nameFilters().at(0).contains(QStringLiteral("*.KVP")));
        dialog.reject();
    });
    std::string path;
    // The predicate and the pattern list say the same thing in two ways; the label and pattern
    // become the single filter checked above.
    host::OpenDialogRequest open{folder.Path(), [](const std::string& p) { return p.ends_with(".kvp"); },
                                 "Kelvran Painting", {"*.kvp"}};
    EXPECT_EQ(dialogs.Open(open, path), host::DialogAnswer::kCancelled);

    WhenDialogShows([](QFileDialog& dialog) {
        const QStringList items = dialog.nameFilters();
        ASSERT_EQ(items.size(), 2);
        // The type's label is kept whole, including its own bracketed pattern, and the working
        // patterns follow in a second pair of brackets.
        EXPECT_EQ(items.at(0), QStringLiteral("PNG (*.png) (*.png *.PNG)"));
        EXPECT_EQ(items.at(1), QStringLiteral("All Files (*)"));
        dialog.reject();
    });
    std::string name;
    host::SaveDialogRequest save{folder.Path(), "x.png", {"PNG (*.png)"}, 0, true, {}, {{"*.png"}}};
    EXPECT_EQ(dialogs.Save(save, path, name), host::DialogAnswer::kCancelled);
}

// The toolkit's own words (titles, buttons, labels, the filter for every file) in the
// language set, from the machine's translations of the toolkit.
TEST_F(QtDialogsTest, TheDialogsSpeakTheLanguageSet) {
    struct Row {
        const char* language;
        const char* openTitle;
        const char* open;
        const char* lookIn;
        const char* saveTitle;
        const char* allFiles;
    } rows[] = {
        {"fr", "Ouvrir", "&Ouvrir", "Voir dans :", "Enregistrer sous", "Tous les fichiers (*)"},
        {"de", "Öffnen", "&Öffnen", "Suchen in:", "Speichern unter", "Alle Dateien (*)"},
        {"en", "Open", "&Open", "Look in:", "Save As", "All Files (*)"},
    };
    for (const Row& row : rows) {
        // Set before each pair of dialogs is opened, so that both the open and the save dialog are
        // built with this row's words.
        host::SetDialogLanguage(row.language);
        WhenDialogShows([&row](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), row.openTitle) << row.language;
            EXPECT_EQ(dialog.labelText(QFileDialog::Accept).toStdString(), row.open) << row.language;
            EXPECT_EQ(dialog.labelText(QFileDialog::LookIn).toStdString(), row.lookIn) << row.language;
            ASSERT_EQ(dialog.nameFilters().size(), 1) << row.language;
            EXPECT_EQ(dialog.nameFilters().at(0).toStdString(), row.allFiles) << row.language;
            dialog.reject();
        });
        std::string path;
        EXPECT_EQ(dialogs.Open({folder.Path(), {}, {}, {}}, path), host::DialogAnswer::kCancelled);
        WhenDialogShows([&row](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), row.saveTitle) << row.language;
            dialog.reject();
        });
        std::string name;
        EXPECT_EQ(dialogs.Save({folder.Path(), "x.png", {}, 0, false, {}, {}}, path, name),
                  host::DialogAnswer::kCancelled);
    }
    // The language is not tied to the fixture's dialogs object, so the last row's setting is
    // replaced before other tests run.
    host::SetDialogLanguage("");
}

TEST_F(QtDialogsTest, ChooseFolderAnswersTheFolder) {
    WhenDialogShows([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        // In directory mode the selected entry is the folder itself, so the answer is sub and not
        // the folder the dialog started in.
        dialog.selectFile(QString::fromStdString(folder.File("sub")));
        static_cast<QDialog&>(dialog).accept();
    });
    std::string chosen;
    EXPECT_EQ(dialogs.ChooseFolder(folder.Path(), chosen), host::DialogAnswer::kChosen);
    EXPECT_EQ(chosen, folder.File("sub"));
}

TEST(DialogsTest, ScriptReplacesTheBackendForItsLifetime) {
    // Remembers the backend by address, to prove below that the very same object is back and not
    // merely an equal one.
    host::Dialogs* before = &host::GetDialogs();
    {
        // Constructing the fake installs it and leaving the block takes it out again. With nothing
        // scripted it answers kCancelled, and it records the start folder it was asked for.
        host::FakeDialogs fake;
        EXPECT_EQ(&host::GetDialogs(), &fake);
        std::string folder;
        EXPECT_EQ(host::GetDialogs().ChooseFolder("/s", folder), host::DialogAnswer::kCancelled);
        EXPECT_EQ(fake.folderStarts, std::vector<std::string>{"/s"});
    }
    EXPECT_EQ(&host::GetDialogs(), before);
}

}  // namespace
