// The backdrop's smaller services: the window title, layers, swatches, the tracing
// images copied into the user's folder once, the language file, the documents and the
// web page, and the walking sprite.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/CoreMessages.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "framework/core/math/zMath.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/host/fake/FakeLauncher.h"
#include "tests/app/core/backdrop/BackdropFixture.h"
#include "tests/support/BackdropProbe.h"
#include "tests/support/RefusedWrites.h"

namespace backdropcommands {

// The two fakes are members, so they exist before SetUp starts the application and each test
// begins with its own. Alerts come from the base fixture and pile up within a test; a test that
// counts them either adds them up or clears the list first.
class CommandsTest : public backdroptest::BackdropTest {
protected:
    std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Touch(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    bool AlertSays(const std::string& text) {
        for (const auto& shown : alerts.shown)
            if (shown.text.find(text) != std::string::npos || shown.title.find(text) != std::string::npos) return true;
        return false;
    }

    host::FakeDialogs dialogs;
    host::FakeLauncher launcher;
};

// The language file's bytes for the word: a byte-order mark, the word and LF CR, UTF-16LE.
std::string LanguageBytes(const std::string& word) {
    std::string bytes = "\xFF\xFE";
    // LF comes before CR here. Each character is followed by a zero high byte, which is right for
    // ASCII words only: GERMAN gives 2 bytes of mark and 8 characters of 2 bytes, 18 in all.
    for (char c : word + "\n\r") {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

}  // namespace backdropcommands

using backdropcommands::CommandsTest;

// Takes the sources of the title away one by one, in the order in which UpdateWindowTitle falls
// back on them: the project's name, the string table's, then the built-in word. The order of the
// steps matters, since a project name would hide both others.
TEST_F(CommandsTest, TheTitleIsTheProjectsNameElseTheApplicationsElseKelvran) {
    CWindowBase* window = GetCurrentWindowGlobal();
    ASSERT_NE(window, nullptr);
    app.GetBackbone()->GetProject().name = zCString(u"Harbour at Dusk");
    ASSERT_EQ(backdrop->UpdateWindowTitle(), kSuccess);
    EXPECT_EQ(window->GetTitle().ToUTF8(), "Harbour at Dusk");

    // Without a backbone there is no project information.
    zCServiceScope<zCCmdTarget> noBackbone{gBackbone, nullptr};
    ASSERT_EQ(backdrop->UpdateWindowTitle(), kSuccess);
    EXPECT_EQ(window->GetTitle().ToUTF8(), "Kelvran Painter");
    EXPECT_EQ(kSuccess, app.GetStringTable()->Clear());
    ASSERT_EQ(backdrop->UpdateWindowTitle(), kSuccess);
    EXPECT_EQ(window->GetTitle().ToUTF8(), "Kelvran");
}

TEST_F(CommandsTest, SelectingALayerOutsideTheStackAnswersTwoAndTheNeighbourStepTurnsItToZero) {
    int32_t count = 0;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerCount, nullptr, &count), kSuccess);
    // Starts outside the stack, so a query that is left unanswered makes the first SelectLayer
    // below answer kHandledResult and fail the check.
    int32_t current = -1;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgSelectLayer, nullptr, &current), kSuccess);
    EXPECT_EQ(backdrop->SelectLayer(current, 0), kSuccess);
    EXPECT_EQ(backdrop->SelectLayer(count, 0), kHandledResult);
    EXPECT_EQ(backdrop->SelectLayer(-1, 1), kHandledResult);
    // From the top layer up, or the bottom one down, nothing happens.
    ASSERT_EQ(backdrop->SelectLayer(count - 1, 0), kSuccess);
    // A first argument of 1 steps up and 0 steps down. Up from count - 1 would be count, which
    // SelectLayer answers with kHandledResult; the neighbour step answers kSuccess instead and the
    // current layer stays.
    EXPECT_EQ(backdrop->SelectAdjacentLayer(1, 1), kSuccess);
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgSelectLayer, nullptr, &current), kSuccess);
    EXPECT_EQ(current, count - 1);
    ASSERT_EQ(backdrop->SelectLayer(0, 0), kSuccess);
    EXPECT_EQ(backdrop->SelectAdjacentLayer(0, 0), kSuccess);
    // A step that ends without moving must not leave presenting suspended.
    EXPECT_EQ(backdrop->IsPresentSuspended(), 0);
}

TEST_F(CommandsTest, ASwatchOutsideTheListIsWhiteAndUnnamed) {
    CSwatchInfo added;
    // An index of -1 makes the swatch message add an entry; the last row of the table below finds
    // it at the end of the list.
    added.index = -1;
    added.colour = 0xFF123456;
    added.name = zCString(u"Ochre");
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSwatch, nullptr, &added), kSuccess);
    // Counted after the addition, so count is the first index past the end and count - 1 is the
    // new swatch.
    const int32_t count = app.GetBackbone()->GetSwatches().Count();
    struct Row {
        int32_t index;
        // White for an index outside the list comes back as 0xFFFFFF with a zero top byte, while
        // the stored colour keeps the 0xFF it was given there.
        uint32_t colour;
        const char* name;
    } rows[] = {{-1, 0xFFFFFF, "%%"}, {count, 0xFFFFFF, "%%"}, {count - 1, 0xFF123456, "Ochre"}};
    for (const Row& row : rows) {
        CSwatchInfo record;
        record.index = row.index;
        record.colour = 0;
        ASSERT_EQ(CPGXBackdrop::GetSwatchEntry(app.GetBackbone(), &record), kSuccess);
        EXPECT_EQ(record.colour, row.colour) << row.index;
        EXPECT_EQ(record.name.ToUTF8(), row.name) << row.index;
    }
    EXPECT_EQ(CPGXBackdrop::GetSwatchEntry(app.GetBackbone(), nullptr), kSuccess);
}

TEST_F(CommandsTest, TheShippedTracingImagesAreCopiedOnceWhenTheUsersFolderIsMade) {
    std::filesystem::create_directories(config.File("data"));
    // The shipped image has to be there before the first call, because the copy is made together
    // with the user's folder and not again.
    Touch(resources + "/Tracing Images/Still Life.png");
    const std::string user = config.File("data") + "/Kelvran Painter/Resources/Tracing Images";

    ASSERT_EQ(backdrop->ChooseTracingImage(), kSuccess);
    EXPECT_TRUE(std::filesystem::exists(user + "/Still Life.png"));
    ASSERT_EQ(dialogs.opens.size(), 1u);
    EXPECT_EQ(dialogs.opens[0].startFolder, user);

    // The folder is there now: emptied, it stays empty.
    std::filesystem::remove(user + "/Still Life.png");
    // A second image among the shipped ones tells a repeated copy from none: copied again, either
    // file would make the user's folder non-empty.
    Touch(resources + "/Tracing Images/Round Forms.png");
    ASSERT_EQ(backdrop->ChooseTracingImage(), kSuccess);
    EXPECT_TRUE(std::filesystem::is_empty(user));
    // A cancelled dialog is no failure.
    EXPECT_TRUE(alerts.shown.empty());
}

// Named, with why, as every door that takes a picture file in tells it.
TEST_F(CommandsTest, AChosenTracingImageThatCannotBeLoadedIsReported) {
    std::filesystem::create_directories(config.File("data"));
    const std::string broken = folder.File("broken.png");
    std::ofstream(broken) << "not a picture";
    dialogs.script.push_back({host::DialogAnswer::kChosen, broken, {}, {}, {}});
    // The command still answers kSuccess: the failed load reaches the user through the one alert
    // and not through the result.
    ASSERT_EQ(backdrop->ChooseTracingImage(), kSuccess);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(AlertSays("\u201Cbroken.png\u201D could not be opened: this type of file is not supported."));
}

TEST_F(CommandsTest, EachLanguageChoiceRewritesTheFileAndSaysSo) {
    const std::string file = AppFolder() + "/Language.txt";
    ASSERT_EQ(backdrop->SetLanguage(0xB2D05F94), kSuccess);
    EXPECT_EQ(ReadFile(file), backdropcommands::LanguageBytes("GERMAN"));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(AlertSays("Deutsch"));

    ASSERT_EQ(backdrop->SetLanguage(0xB2D05F93), kSuccess);
    EXPECT_EQ(ReadFile(file), backdropcommands::LanguageBytes("FRENCH"));
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_TRUE(AlertSays("français"));

    ASSERT_EQ(backdrop->SetLanguage(0), kSuccess);
    EXPECT_EQ(ReadFile(file), backdropcommands::LanguageBytes("ENGLISH"));
    EXPECT_EQ(alerts.shown.size(), 3u);
    // Nothing is left beside it.
    size_t entries = 0;
    // is_regular_file gives 0 or 1 and is added up, so folders do not count; a temporary file left
    // by the rewrite would make the sum 2.
    for (const auto& entry : std::filesystem::directory_iterator(AppFolder())) entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1u);
}

// The notice speaks the language chosen, and its headline with it; a notice is plain,
// with no warning sign.
TEST_F(CommandsTest, TheLanguageNoticeIsHeadedInTheLanguageItIsWrittenIn) {
    const struct {
        uint32_t item;
        const char* headline;
        const char* notice;
    } rows[] = {{0xB2D05F94, "Hinweis", "Das Programm spricht ab dem nächsten Start Deutsch."},
                {0xB2D05F93, "Message", "Le programme parlera français au prochain démarrage."},
                {0, "Message", "The program speaks English from its next start."}};
    for (const auto& row : rows) {
        alerts.shown.clear();
        ASSERT_EQ(backdrop->SetLanguage(row.item), kSuccess);
        ASSERT_EQ(alerts.shown.size(), 1u) << row.notice;
        EXPECT_EQ(alerts.shown[0].title, row.headline);
        EXPECT_EQ(alerts.shown[0].text, row.notice);
        EXPECT_EQ(alerts.shown[0].kind, host::AlertKind::kPlain) << row.notice;
    }
}

TEST_F(CommandsTest, ALanguageFileThatCannotBeWrittenIsReportedAndLeavesNoNotice) {
    // A folder that is not empty takes the file's name: it cannot be opened as a file, nor removed
    // as an empty folder would be, so the write is bound to fail.
    std::filesystem::create_directories(AppFolder() + "/Language.txt/inside");
    ASSERT_EQ(backdrop->SetLanguage(0xB2D05F94), kSuccess);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].text, "The language choice could not be saved in \u201C" + AppFolder() +
                                        "/Language.txt\u201D: a folder has that name.");
    EXPECT_EQ(alerts.shown[0].kind, host::AlertKind::kWarning) << "a failure keeps its sign";
}

// A language file the system refuses to write is told once with its place and the
// system's reason; the file keeps the choice it had, and nothing is left beside it.
TEST_F(CommandsTest, ALanguageFileTheSystemRefusesIsToldWithItsPlaceAndWhy) {
    const std::string file = AppFolder() + "/Language.txt";
    // French is saved first so that the file holds a choice that differs from the German each
    // refused write asks for; a file changed by the failure then shows in its bytes.
    ASSERT_EQ(backdrop->SetLanguage(0xB2D05F93), kSuccess);
    const std::string before = ReadFile(file);
    for (const RefusedWrite& row : kRefusedWrites) {
        SCOPED_TRACE(row.name);
        // The lambda returns the alerts as one string, a line for each with title and text.
        // Comparing the whole string checks the wording and also that there was exactly one alert.
        const std::string told = RunRefusingWrites(row.refusal, [&] {
            alerts.shown.clear();
            (void)backdrop->SetLanguage(0xB2D05F94);
            std::string text;
            for (const auto& shown : alerts.shown) text += shown.title + " | " + shown.text + "\n";
            return text;
        });
        EXPECT_EQ(told, "The file could not be written. | The language choice could not be saved in \u201C" + file +
                            "\u201D: " + app.GetStringTable()->GetStringField(row.reasonId, 0).ToUTF8() + "\n");
        EXPECT_EQ(ReadFile(file), before);
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(AppFolder())) entries += entry.is_regular_file();
        EXPECT_EQ(entries, 1u);
    }
}

TEST_F(CommandsTest, DocumentsAndTheWebPageOpenWithTheirProgramsAndFailuresAreReported) {
    ASSERT_EQ(backdrop->OpenHelpDocument(), kSuccess);
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(AlertSays("The help document could not be opened."));
    EXPECT_EQ(alerts.shown.back().kind, host::AlertKind::kWarning) << "a failure keeps its sign";

    Touch(resources + "/Help/Kelvran Help.txt");
    Touch(resources + "/Help/Getting Started.txt");
    alerts.shown.clear();
    ASSERT_EQ(backdrop->OpenHelpDocument(), kSuccess);
    ASSERT_EQ(backdrop->OpenSecondDocument(), kSuccess);
    ASSERT_EQ(launcher.opened.size(), 2u);
    EXPECT_EQ(launcher.opened[0], resources + "/Help/Kelvran Help.txt");
    EXPECT_EQ(launcher.opened[1], resources + "/Help/Getting Started.txt");

    ASSERT_EQ(backdrop->OpenWebPage(), kSuccess);
    ASSERT_EQ(launcher.opened.size(), 3u);
    EXPECT_EQ(launcher.opened[2], "https://support.kelvran.example/");
    EXPECT_TRUE(alerts.shown.empty());
    launcher.result = false;
    ASSERT_EQ(backdrop->OpenWebPage(), kSuccess);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "The web page could not be opened.");
    EXPECT_TRUE(AlertSays("https://www.kelvran.example/"));
    EXPECT_EQ(alerts.shown[0].kind, host::AlertKind::kWarning) << "a failure keeps its sign";
}

// The document is there but the opener could not show it (no viewer on the machine):
// the user hears that no program could open it, not that the file is missing.
TEST_F(CommandsTest, AHelpDocumentNoProgramCanOpenIsToldAsSuch) {
    Touch(resources + "/Help/Kelvran Help.txt");
    launcher.result = false;
    ASSERT_EQ(backdrop->OpenHelpDocument(), kSuccess);
    ASSERT_EQ(launcher.opened.size(), 1u);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(AlertSays("No program could open the help document.")) << alerts.shown[0].text;
    EXPECT_FALSE(AlertSays("could not be found")) << alerts.shown[0].title;
}

// The opener was still starting when the help or the web page was asked for and fails
// seconds later: the heartbeat after it tells the user, once, as a failure at once is.
TEST_F(CommandsTest, AnOpenerThatFailsLaterIsToldThen) {
    Touch(resources + "/Help/Kelvran Help.txt");
    const struct {
        const char* name;
        zResult (CPGXBackdrop::*open)();
        const char* told;
        const char* title;
    } rows[] = {
        {"help", &CPGXBackdrop::OpenHelpDocument, "No program could open the help document.",
         "The file could not be opened."},
        {"web page", &CPGXBackdrop::OpenWebPage, "https://www.kelvran.example/", "The web page could not be opened."},
    };
    for (const auto& row : rows) {
        // The row before left this set to true, so it is put back, or the first heartbeat of this
        // row could already report a failure.
        launcher.failLate = false;
        launcher.opened.clear();
        alerts.shown.clear();
        ASSERT_EQ((backdrop->*row.open)(), kSuccess) << row.name;
        ASSERT_EQ(launcher.opened.size(), 1u) << row.name;
        (void)app.Heartbeat(0);
        EXPECT_TRUE(alerts.shown.empty()) << row.name;
        // The failure becomes visible only now. Two heartbeats follow, so that a failure told on
        // each of them would give two alerts instead of one.
        launcher.failLate = true;
        (void)app.Heartbeat(0);
        (void)app.Heartbeat(0);
        ASSERT_EQ(alerts.shown.size(), 1u) << row.name;
        EXPECT_TRUE(AlertSays(row.told)) << row.name << ": " << alerts.shown[0].text;
        EXPECT_EQ(alerts.shown[0].title, row.title) << row.name;
    }
}

TEST_F(CommandsTest, TheWalkingSpriteFollowsItsDrawsAndNeverWalksAlongAnEdge) {
    const RandomState seed{0x1234, 0xBEEF};
    BackdropProbe(backdrop).spriteRandom = seed;
    // The sprite and this copy start from the same seed, so the test can foretell each value as
    // long as it draws in the order in which the sprite draws.
    RandomState draws = seed;
    // Only the low 16 bits are used, so a draw lies between 0 and 65535 and, divided by 65535,
    // covers 0 to 1 with both ends.
    const auto draw = [&draws] { return DrawRandom(draws) & 0xFFFF; };
    const float W = static_cast<float>(backdrop->GetWidth());
    const float H = static_cast<float>(backdrop->GetHeight());

    BackdropProbe(backdrop).sprite.Start();
    // The fixture's clock stands at 5000000 microseconds when the sprite starts. State 1 lasts
    // through 1900 ms, and at 2000 ms, the clock at 7000000, the sprite goes over to state 2.
    for (uint64_t ms : {500u, 1000u, 1900u}) {
        clock.SetMicroseconds(5000000 + ms * 1000);
        ASSERT_EQ(backdrop->StepWalkingSprite(), kSuccess);
        EXPECT_EQ(BackdropProbe(backdrop).spriteState, 1) << ms;
    }
    clock.SetMicroseconds(5000000 + 2000 * 1000);
    ASSERT_EQ(backdrop->StepWalkingSprite(), kSuccess);
    ASSERT_EQ(BackdropProbe(backdrop).spriteState, 2);
    const float y = static_cast<float>(draw()) / 65535.0f * H;
    EXPECT_FLOAT_EQ(BackdropProbe(backdrop).spriteStart.x, 0.0f);
    EXPECT_FLOAT_EQ(BackdropProbe(backdrop).spriteStart.y, y);
    // The second draw picks one of five colours: times 5 and shifted by 16 it gives 0 to 4, for
    // instance 32768 * 5 >> 16 = 2 and so 54304. The draw for y must come before this one.
    EXPECT_EQ(BackdropProbe(backdrop).spriteColourId, 54302u + ((draw() * 5) >> 16));
    // A progress of 1 is the end of a leg, so 2 counts as past it and the next step that moves
    // picks a new target.
    EXPECT_FLOAT_EQ(BackdropProbe(backdrop).spriteProgress, 2.0f);

    // Within 300 ms nothing moves.
    clock.AdvanceMilliseconds(300);
    ASSERT_EQ(backdrop->StepWalkingSprite(), kSuccess);
    EXPECT_FLOAT_EQ(BackdropProbe(backdrop).spriteProgress, 2.0f);

    // The first leg: from the start to a point on the edge the next draw picks.
    clock.AdvanceMilliseconds(1);
    ASSERT_EQ(backdrop->StepWalkingSprite(), kSuccess);
    // The third draw picks the edge by its low two bits: 0 is x = 0, 1 is x = W, 2 is y = 0 and 3
    // is y = H. The fourth sets the place along it.
    const uint32_t edge = draw() & 3;
    const float f = static_cast<float>(draw()) / 65535.0f;
    zCFPoint target = edge == 0 ? zCFPoint(0, f * H) : edge == 1 ? zCFPoint(W, f * H)
                                                   : edge == 2 ? zCFPoint(f * W, 0) : zCFPoint(f * W, H);
    if (edge == 0) target.x = W;  // never along the left edge it starts on
    EXPECT_FLOAT_EQ(BackdropProbe(backdrop).spriteTarget.x, target.x);
    EXPECT_FLOAT_EQ(BackdropProbe(backdrop).spriteTarget.y, target.y);
    const float length = std::hypot(target.x, target.y - y);
    // A step covers 50 units of length, as a share of the leg: a leg of 400 gives 0.125 a step.
    const float increment = 50.0f / length;
    // The fifth draw shifts the start by up to half a step, so on a leg of 400 the first step ends
    // between 0.125 and 0.1875.
    const float phase = increment * 0.5f * (static_cast<float>(draw()) / 65535.0f);
    EXPECT_NEAR(BackdropProbe(backdrop).spriteProgress, phase + increment, 1e-5);

    // Many legs later the sprite still never has its start and target on one edge.
    int32_t legs = 0;
    // Stops after 40 legs; the bound of 3000 steps ends the loop if the sprite no longer changes
    // its target, and the count check after it then fails.
    for (int32_t i = 0; i < 3000 && legs < 40; ++i) {
        const zCFPoint before = BackdropProbe(backdrop).spriteTarget;
        clock.AdvanceMilliseconds(301);
        ASSERT_EQ(backdrop->StepWalkingSprite(), kSuccess);
        if (BackdropProbe(backdrop).spriteTarget.x == before.x && BackdropProbe(backdrop).spriteTarget.y == before.y) continue;
        ++legs;
        const zCFPoint a = BackdropProbe(backdrop).spriteStart;
        const zCFPoint b = BackdropProbe(backdrop).spriteTarget;
        // Exact comparison is right here, because a point on an edge takes 0, W or H itself as one
        // coordinate and not a computed value.
        EXPECT_FALSE((a.x == 0 && b.x == 0) || (a.x == W && b.x == W) || (a.y == 0 && b.y == 0) ||
                     (a.y == H && b.y == H))
            << legs;
    }
    EXPECT_EQ(legs, 40);

    // A colour picture that is not there stops it.
    BackdropProbe(backdrop).spriteColourId = 54399;
    clock.AdvanceMilliseconds(301);
    ASSERT_EQ(backdrop->StepWalkingSprite(), kSuccess);
    EXPECT_EQ(BackdropProbe(backdrop).spriteState, 0);
}
