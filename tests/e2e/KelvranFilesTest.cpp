// Files through the real window as a new user meets them: the export dialog started
// with Ctrl+E proposes the painting's name beside it and writes the type a typed
// extension names; a Photoshop export leaves the painting as it was; an open that fails
// keeps the painting and names the file and why, through Open and Open Image alike; a
// bad file named at start-up, or one that is not there, is named over the new painting
// in the interface's language; a save past the file size limit is told and keeps the
// file, and saves once the limit is lifted.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/XvfbSession.h"

namespace {

const std::string kFilesIdentify = "/usr/bin/identify-im6.q16";

class KelvranFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvran-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // Whether the program's log holds the text, waiting for it a while.
    static bool Told(XvfbSession& session, const std::string& text) {
        return XvfbSession::WaitFor([&] { return session.Log().find(text) != std::string::npos; }, 20.0);
    }
    // The darkest grey (0 black .. 1 white) of a rectangle of a screenshot; 2 when it
    // cannot be read.
    static double Darkest(XvfbSession& session, const std::string& png, int32_t x, int32_t y) {
        std::string text;
        if (session.Run({"/usr/bin/convert-im6.q16", png, "-crop", "40x40+" + std::to_string(x) + "+" +
                                                                         std::to_string(y),
                         "+repage", "-colorspace", "gray", "-format", "%[fx:minima]", "info:"},
                        &text) != 0)
            return 2.0;
        return text.empty() ? 2.0 : std::atof(text.c_str());
    }
    // A stroke across the middle of the canvas, and the pointer off the window.
    static int Stroke(XvfbSession& session) {
        const int painted = session.Drag(400, 500, 800, 500, 20);
        return painted != 0 ? painted : session.MoveAway();
    }

    // Starts the program, paints a stroke and saves the painting at `path` through the
    // save dialog; the window, titled with the painting's name, in *window.
    static void StartWithSavedPainting(XvfbSession& session, const std::string& path, const std::string& title,
                                       std::string* window) {
        std::string why;
        ASSERT_TRUE(session.Open(&why)) << why;
        *window = session.Window();
        ASSERT_EQ(Stroke(session), 0) << session.Log();
        ASSERT_EQ(session.KeyIn(*window, "ctrl+s", XvfbSession::KeyBrings::kDialog), 0);
        ASSERT_TRUE(session.AnswerFileDialog("Save As", path)) << session.Log();
        ASSERT_TRUE(XvfbSession::WaitFor([&] { return !(*window = session.FindWindow(title)).empty(); }, 30.0))
            << session.Log();
    }

    // Writes the first half of the file at `from` as `name` in the folder (its bytes in
    // *cut), opens that with Ctrl+O and expects it refused as damaged, the painting p1
    // still there with its stroke.
    void OpenCutHalf(XvfbSession& session, const std::string& window, const std::string& from, const std::string& name,
                     std::string* cut) {
        std::ifstream in(from, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(bytes.size(), 1000u);
        *cut = bytes.substr(0, bytes.size() / 2);
        std::ofstream(folder_ + "/" + name, std::ios::binary) << *cut;
        ASSERT_EQ(session.KeyIn(window, "ctrl+o", XvfbSession::KeyBrings::kDialog), 0);
        ASSERT_TRUE(session.AnswerFileDialog("Open", folder_ + "/" + name)) << session.Log();
        EXPECT_TRUE(Told(session, "\u201C" + name + "\u201D could not be opened: the file is damaged or incomplete."))
            << session.Log();
        EXPECT_FALSE(session.FindWindow("p1").empty()) << "the painting keeps its window title";
        const std::string shot = session.Screenshot("after-" + name);
        EXPECT_LT(Darkest(session, shot, 480, 480), 0.8) << "the stroke is still on the canvas";
    }

    std::string folder_;
};

TEST_F(KelvranFiles, CtrlEProposesThePaintingsNameBesideItAndATypedPngIsWrittenAsPng) {
    const std::string art = folder_ + "/art";
    std::filesystem::create_directories(art);
    XvfbSession session("kelvran-files-export");
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartWithSavedPainting(session, art + "/painting1.kvp", "painting1", &window));

    // The proposal taken as it stands: the painting's name as a JPEG, beside it.
    ASSERT_EQ(session.KeyIn(window, "ctrl+e", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Save As", "")) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return Exists(art + "/painting1.jpg"); }, 30.0)) << session.Log();

    // The type left at JPEG, the name typed with ".png": a PNG, in the same folder.
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return session.FindWindow("Save As").empty(); }, 10.0));
    ASSERT_EQ(session.KeyIn(window, "ctrl+e", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Save As", "export1.png")) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return Exists(art + "/export1.png"); }, 30.0)) << session.Log();
    std::string format;
    EXPECT_EQ(session.Run({kFilesIdentify, "-format", "%m", art + "/export1.png"}, &format), 0);
    EXPECT_EQ(format, "PNG");
    EXPECT_EQ(session.Log().find("could not"), std::string::npos) << session.Log();

    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

// The running program's file size limit set below the painting's size, as `prlimit
// --fsize` sets it: Ctrl+S is told once, the file stays whole with nothing beside it, and
// once the limit is lifted Ctrl+S writes the file.
TEST_F(KelvranFiles, ASavePastTheFileSizeLimitIsToldOnceAndSavesOnceTheLimitIsLifted) {
    XvfbSession session("kelvran-files-size-limit");
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartWithSavedPainting(session, folder_ + "/p1.kvp", "p1", &window));
    const std::string path = folder_ + "/p1.kvp";
    const auto read = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string before = read();
    ASSERT_GT(before.size(), 1000u);
    ASSERT_EQ(session.Drag(400, 600, 800, 400, 20), 0) << session.Log();

    const rlimit limit{before.size() / 2, RLIM_INFINITY};
    ASSERT_EQ(prlimit(session.ProgramId(), RLIMIT_FSIZE, &limit, nullptr), 0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+s"), 0) << session.Log();
    const std::string told =
        "\u201Cp1.kvp\u201D could not be saved: the file is too large for the place it is saved in.";
    EXPECT_TRUE(Told(session, told)) << session.Log();
    ASSERT_EQ(session.AwaitWork(), 0) << session.Log();
    EXPECT_TRUE(session.IsRunning());
    EXPECT_FALSE(session.FindWindow("p1").empty()) << "the painting keeps its title";
    const std::string log = session.Log();
    EXPECT_EQ(log.find(told), log.rfind(told)) << "told once";
    EXPECT_EQ(read(), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"p1.kvp"}) << "nothing beside it";

    const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(prlimit(session.ProgramId(), RLIMIT_FSIZE, &lifted, nullptr), 0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+s"), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return read() != before; }, 30.0)) << session.Log();
    ASSERT_EQ(session.AwaitWork(), 0) << session.Log();
    EXPECT_EQ(session.Log().find("could not be saved", log.size()), std::string::npos) << session.Log();

    int status = 0;
    EXPECT_TRUE(session.Terminate(&status)) << session.Log();
    EXPECT_EQ(status, 0);
}

TEST_F(KelvranFiles, AFailedOpenKeepsThePaintingAndNamesTheFileAndWhy) {
    XvfbSession session("kelvran-files-open");
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartWithSavedPainting(session, folder_ + "/p1.kvp", "p1", &window));
    std::string shot = session.Screenshot("painted");
    ASSERT_LT(Darkest(session, shot, 480, 480), 0.8) << "the stroke is on the canvas";

    // The same painting cut in half.
    std::string cut;
    ASSERT_NO_FATAL_FAILURE(OpenCutHalf(session, window, folder_ + "/p1.kvp", "cut.kvp", &cut));

    // An image chosen in Open becomes a painting of its own.
    ASSERT_EQ(session.Run({"/usr/bin/convert-im6.q16", "-size", "200x120", "xc:#3060C0", folder_ + "/photo.jpg"}), 0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+o", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Open", folder_ + "/photo.jpg")) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.FindWindow("photo").empty(); }, 30.0)) << session.Log();
    EXPECT_EQ(session.Log().find("another language"), std::string::npos) << session.Log();

    // The save prompt that the quit brings takes its answer from the focused window.
    ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", window}), 0);
    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

TEST_F(KelvranFiles, APhotoshopExportKeepsThePaintingsNameAndACutOneKeepsThePaintingAndItsFile) {
    XvfbSession session("kelvran-files-psd");
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartWithSavedPainting(session, folder_ + "/p1.kvp", "p1", &window));

    // Exported as a layered Photoshop file: the painting is still p1.
    ASSERT_EQ(session.KeyIn(window, "ctrl+e", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Save As", folder_ + "/study.psd")) << session.Log();
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return Exists(folder_ + "/study.psd"); }, 30.0)) << session.Log();
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return session.FindWindow("Save As").empty(); }, 10.0));
    EXPECT_FALSE(session.FindWindow("p1").empty()) << "the export renamed the painting";
    EXPECT_TRUE(session.FindWindow("study").empty()) << "the export renamed the painting";

    std::string cut;
    ASSERT_NO_FATAL_FAILURE(OpenCutHalf(session, window, folder_ + "/study.psd", "trunc.psd", &cut));

    // A new stroke and a plain save go to the painting's own file, not the cut one.
    ASSERT_EQ(Stroke(session), 0) << session.Log();
    const auto saved = std::filesystem::last_write_time(folder_ + "/p1.kvp");
    ASSERT_EQ(session.KeyIn(window, "ctrl+s", XvfbSession::KeyBrings::kDialog), 0);
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return std::filesystem::last_write_time(folder_ + "/p1.kvp") != saved; },
                                     30.0))
        << session.Log();
    ASSERT_EQ(session.AwaitWork(), 0) << session.Log();
    EXPECT_TRUE(session.FindWindow("Save As").empty());
    std::ifstream again(folder_ + "/trunc.psd", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), cut);

    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

TEST_F(KelvranFiles, ARefusedPhotoshopFileKeepsThePaintingItsTitleAndItsFileThroughOpenAndOpenImage) {
    const std::string corpus = ZORVIK_LAYERED_PSD_CORPUS;
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string whole = read(corpus + "/magick_layers_8bit_RLE.psd");
    ASSERT_GT(whole.size(), 1000u);
    struct File {
        const char* name;
        std::string bytes;
    };
    const File files[] = {
        {"deep", read(corpus + "/groups_105_deep.psd")},
        {"cut", whole.substr(0, whole.size() / 2)},
        {"large", read(corpus + "/opaque_records_256.psd")},
    };
    struct Door {
        const char* key;
        const char* prefix;
    };
    const Door doors[] = {{"ctrl+o", "open-"}, {"ctrl+i", "image-"}};

    XvfbSession session("kelvran-files-refused");
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartWithSavedPainting(session, folder_ + "/p1.kvp", "p1", &window));
    const std::string painted = session.Screenshot("painted");
    ASSERT_LT(Darkest(session, painted, 480, 480), 0.8) << "the stroke is on the canvas";
    // The stroke and the paper around it, as the screen shows them.
    const XvfbSession::Geometry stroke{380, 440, 440, 120};
    for (const Door& door : doors) {
        for (const File& file : files) {
            const std::string name = door.prefix + std::string(file.name) + ".psd";
            ASSERT_FALSE(file.bytes.empty()) << name;
            std::ofstream(folder_ + "/" + name, std::ios::binary) << file.bytes;
            ASSERT_EQ(session.KeyIn(window, door.key, XvfbSession::KeyBrings::kDialog), 0) << name;
            ASSERT_TRUE(session.AnswerFileDialog("Open", folder_ + "/" + name)) << name << session.Log();
            const std::string told = "\u201C" + name + "\u201D could not be opened: the file is damaged or incomplete.";
            EXPECT_TRUE(Told(session, told)) << session.Log();
            ASSERT_TRUE(XvfbSession::WaitFor([&] { return session.FindWindow("Open").empty(); }, 10.0));
            EXPECT_FALSE(session.FindWindow("p1").empty()) << name << ": the painting keeps its window title";
            const auto asItWas = [&](const std::string& png) {
                return session.DifferingPixels(painted, png, stroke) == 0;
            };
            std::string shot;
            EXPECT_TRUE(session.ShotUntil("after-" + name, asItWas, &shot, 10.0))
                << name << ": the painting is shown as it was";
        }
    }

    // The painting still saves to its own file, with no dialog.
    const auto saved = std::filesystem::last_write_time(folder_ + "/p1.kvp");
    ASSERT_EQ(Stroke(session), 0) << session.Log();
    ASSERT_EQ(session.KeyIn(window, "ctrl+s", XvfbSession::KeyBrings::kDialog), 0);
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return std::filesystem::last_write_time(folder_ + "/p1.kvp") != saved; },
                                     30.0))
        << session.Log();
    ASSERT_EQ(session.AwaitWork(), 0) << session.Log();
    EXPECT_TRUE(session.FindWindow("Save As").empty());

    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

// The saved painting's bytes with its second layer's data damaged inside: the record's
// first chunk claims the whole record, so it runs past it. Empty when the painting
// holds fewer than two layers.
std::string WithSecondLayerRunningPastItsRecord(std::string bytes) {
    const auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const auto i64 = [&](size_t at) {
        int64_t v = 0;
        std::memcpy(&v, bytes.data() + at, 8);
        return v;
    };
    // The document chunk comes first after the header lines and the version word.
    const char documentTag[] = {'\x02', '\x30', '\x00', '\xFF'};
    size_t at = bytes.find(std::string(documentTag, 4));
    int layers = 0;
    while (at != std::string::npos && at + 12 <= bytes.size()) {
        const int64_t size = i64(at + 4);
        if (size <= 0 || at + 12 + static_cast<size_t>(size) > bytes.size()) break;
        if (u32(at) == 0xFF003086u && ++layers == 2) {
            std::memcpy(bytes.data() + at + 12 + 4, &size, 8);
            return bytes;
        }
        at += 12 + static_cast<size_t>(size);
    }
    return std::string();
}

TEST_F(KelvranFiles, APaintingDamagedInsideALayerIsRefusedOnceAndTheOpenPaintingStays) {
    XvfbSession session("kelvran-files-damaged-layer");
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartWithSavedPainting(session, folder_ + "/p1.kvp", "p1", &window));
    // A second layer with a stroke of its own, saved into the painting's file.
    const auto saved = std::filesystem::last_write_time(folder_ + "/p1.kvp");
    ASSERT_EQ(session.KeyIn(window, "ctrl+l"), 0) << session.Log();
    ASSERT_EQ(session.Drag(400, 560, 800, 560, 20), 0) << session.Log();
    ASSERT_EQ(session.MoveAway(), 0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+s", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(XvfbSession::WaitFor(
        [&] { return std::filesystem::last_write_time(folder_ + "/p1.kvp") != saved; }, 30.0))
        << session.Log();
    ASSERT_EQ(session.AwaitWork(), 0) << session.Log();
    const std::string painted = session.Screenshot("painted");
    ASSERT_LT(Darkest(session, painted, 480, 480), 0.8) << "the stroke is on the canvas";

    std::ifstream in(folder_ + "/p1.kvp", std::ios::binary);
    const std::string damaged = WithSecondLayerRunningPastItsRecord(std::string((std::istreambuf_iterator<char>(in)), {}));
    ASSERT_FALSE(damaged.empty()) << "the painting holds two layers";
    std::ofstream(folder_ + "/broken.kvp", std::ios::binary) << damaged;

    ASSERT_EQ(session.KeyIn(window, "ctrl+o", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Open", folder_ + "/broken.kvp")) << session.Log();
    const std::string told = "\u201Cbroken.kvp\u201D could not be opened: the file is damaged or incomplete.";
    EXPECT_TRUE(Told(session, told)) << session.Log();
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return session.FindWindow("Open").empty(); }, 10.0));
    // Both strokes and the paper around them, as the screen showed them.
    const XvfbSession::Geometry strokes{380, 440, 440, 180};
    const auto asItWas = [&](const std::string& png) { return session.DifferingPixels(painted, png, strokes) == 0; };
    std::string shot;
    EXPECT_TRUE(session.ShotUntil("after-broken", asItWas, &shot, 10.0)) << "the painting is shown as it was";
    EXPECT_FALSE(session.FindWindow("p1").empty()) << "the painting keeps its window title";
    EXPECT_TRUE(session.FindWindow("broken").empty()) << "no painting is titled after the refused file";

    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    const std::string log = session.Log();
    size_t alerts = 0;
    for (size_t at = log.find("broken.kvp\u201D could not be opened"); at != std::string::npos;
         at = log.find("broken.kvp\u201D could not be opened", at + 1))
        ++alerts;
    EXPECT_EQ(alerts, 1u) << log;
}

TEST_F(KelvranFiles, ABadFileNamedAtStartIsNamedOverTheNewPainting) {
    const std::string bad = folder_ + "/notes.kvp";
    std::ofstream(bad) << "these are words, not a painting";
    XvfbSession session("kelvran-files-start", {bad});
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("Untitled", &window, &why)) << why;
    EXPECT_TRUE(Told(session, "\u201Cnotes.kvp\u201D could not be opened: it is not a painting file."))
        << session.Log();
    // The new painting's paper, not a black window.
    XvfbSession::Geometry geometry;
    ASSERT_TRUE(session.GetGeometry(window, &geometry));
    uint32_t rgb = 0;
    const std::string shot = session.Screenshot("start");
    ASSERT_TRUE(session.PixelAt(shot, geometry.x + geometry.width / 2, geometry.y + geometry.height / 2, &rgb));
    EXPECT_GT(rgb & 0xFF, 0xC0u) << std::hex << rgb;
    int status = 0;
    EXPECT_TRUE(session.Terminate(&status)) << session.Log();
}

// A file named on the command line that is not there is told as one that cannot be read,
// in each interface language, over the new painting.
TEST_F(KelvranFiles, AMissingFileNamedAtStartIsToldInTheInterfacesLanguage) {
    const struct {
        const char* language;  // Language.txt's word; none for the default
        const char* untitled;
        const char* told;
    } cases[] = {
        {nullptr, "Untitled", "\u201Cgone.kvp\u201D could not be opened: there is no such file or folder."},
        {"FRENCH", "Sans titre", "\u00AB gone.kvp \u00BB n'a pas pu \u00EAtre ouvert : ce fichier ou ce dossier n'existe pas."},
        {"GERMAN", "Unbenannt",
         "\u201Egone.kvp\u201C konnte nicht ge\u00F6ffnet werden: diese Datei oder dieser Ordner existiert nicht."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "ENGLISH");
        XvfbSession session(std::string("kelvran-files-missing-") + (c.language ? c.language : "ENGLISH"),
                            {folder_ + "/gone.kvp"});
        if (c.language) {
            const std::string config = session.Folder() + "/config/Tessivar/Kelvran Painter";
            std::filesystem::create_directories(config);
            std::ofstream(config + "/Language.txt") << c.language << "\n";
        }
        std::string window;
        std::string why;
        ASSERT_TRUE(session.StartAndWaitForWindow(c.untitled, &window, &why)) << why;
        EXPECT_TRUE(Told(session, c.told)) << session.Log();
        int status = 0;
        EXPECT_TRUE(session.Terminate(&status)) << session.Log();
    }
}

}  // namespace
