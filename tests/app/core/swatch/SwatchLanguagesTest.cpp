// The texts that mark the swatch format (a swatch file's header line, the swatch list's
// version text) are written in the program's language and read in any of its languages:
// a painting or a swatch file saved in one language opens whole in every other. A text of
// no language of ours keeps the rule it had: the file is refused, the names left unread.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "app/core/swatch/SwatchFile.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "tests/support/StartupFixture.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/StringUnits.h"

namespace swatchlanguages {

struct Swatch {
    uint32_t colour;
    std::u16string name;
};
bool operator==(const Swatch& a, const Swatch& b) { return a.colour == b.colour && a.name == b.name; }

const std::vector<Swatch> kNamed = {{0xFF112233, u"dark"}, {0x80445566, u"Émeraude"}, {0x00FFFFFF, u"%%"}};

std::vector<Swatch> Contents(const CSwatchList& list) {
    std::vector<Swatch> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back({list.At(i)->colour, UnitsOf(list.At(i)->name)});
    return out;
}

std::vector<Swatch> Unnamed(const std::vector<Swatch>& swatches) {
    std::vector<Swatch> out = swatches;
    for (Swatch& s : out) s.name = u"%%";
    return out;
}

// A language the program writes in: the word of the language file, and for a language of
// no table of ours the two texts its table would give.
struct Language {
    const char* name;
    const char* word;
    const char16_t* version = nullptr;
    const char16_t* header = nullptr;
    bool ours() const { return version == nullptr; }
};

}  // namespace swatchlanguages

using startuptest::StartupTest;

TEST_F(StartupTest, APaintingAndASwatchFileSavedInEachLanguageOpenWholeInEachOther) {
    using namespace swatchlanguages;
    const Language writers[] = {
        {"English", "ENGLISH"},
        {"French", "FRENCH"},
        {"German", "GERMAN"},
        {"no language of ours", "ENGLISH", u"Liste des couleurs Kelvran ", u"Couleurs Kelvran"},
    };
    const Language readers[] = {{"English", "ENGLISH"}, {"French", "FRENCH"}, {"German", "GERMAN"}};
    const std::string languageFile = AppFolder() + "/Language.txt";
    std::filesystem::create_directories(AppFolder());
    // The string table as the next start chooses it from the language file.
    const auto choose = [&](const Language& language) {
        std::ofstream(languageFile, std::ios::binary | std::ios::trunc) << language.word << "\n";
        app.SetSystemStringFileName(zCString(u"system.zsf"));
        ASSERT_EQ(app.LoadSystemResources(), kSuccess) << language.name;
        if (language.ours()) return;
        ASSERT_EQ(app.GetStringTable()->SetString(kSwatchVersionStringId, zCString(language.version)), kSuccess);
        ASSERT_EQ(app.GetStringTable()->SetString(kSwatchFileHeaderStringId, zCString(language.header)), kSuccess);
    };
    const auto path = [&](const Language& writer, const char* extension) {
        zCString text;
        text.AssignUTF8(folder.File(std::string(writer.name) + extension));
        return text;
    };
    const auto painting = [&](const Language& writer, CProjectInfo& request) {
        request.name = zCString(u"named");
        request.file = zCFRef(path(writer, ".kvp"));
    };

    ASSERT_EQ(Start(), kSuccess);
    CSwatchList& swatches = app.GetBackbone()->GetSwatches();
    for (const Language& writer : writers) {
        choose(writer);
        swatches.Clear();
        for (const Swatch& s : kNamed) {
            CSwatchInfo* swatch = CSwatchInfo::Create(s.colour);
            ASSERT_NE(swatch, nullptr);
            ASSERT_EQ(swatch->name.Assign(s.name.c_str()), kSuccess);
            ASSERT_EQ(swatches.Append(swatch), kSuccess);
        }
        CProjectInfo request;
        painting(writer, request);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &request), kSuccess) << writer.name;
        zCFile file;
        ASSERT_EQ(file.Open(zCFRef(path(writer, ".swatches")), zCFile::kWriteTruncate), kSuccess);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgWriteSwatches, nullptr, &file), kSuccess) << writer.name;
        ASSERT_EQ(file.Close(), kSuccess);
    }

    for (const Language& reader : readers) {
        choose(reader);
        for (const Language& writer : writers) {
            SCOPED_TRACE(std::string(writer.name) + " read in " + reader.name);
            swatches.Clear();
            CProjectInfo request;
            painting(writer, request);
            ASSERT_EQ(Send(MsgTo::kBackbone, kMsgOpenPainting, nullptr, &request), kSuccess);
            EXPECT_EQ(Contents(swatches), writer.ours() ? kNamed : Unnamed(kNamed)) << "the painting";

            swatches.Clear();
            zCFile file;
            ASSERT_EQ(file.Open(zCFRef(path(writer, ".swatches")), zCFile::kReadOnly), kSuccess);
            EXPECT_EQ(Send(MsgTo::kBackbone, kMsgReadSwatches, nullptr, &file), writer.ours() ? kSuccess : kInvalidFile)
                << "the swatch file";
            EXPECT_EQ(Contents(swatches), writer.ours() ? kNamed : std::vector<Swatch>()) << "the swatch file";
        }
    }
}
