// Draws the application's pictures as PNG files into a folder, from which the resource
// packer takes them by name. The build runs it; nothing in the pictures is drawn by
// hand: the panes' pictures come from the shared style script.
//
//   make_skin <style.zrs> <output folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/host/codecs.h"
#include "tools/skin/SkinPanes.h"
#include "tools/skin/SkinPictures.h"
#include "tools/zrf/ZrfPack.h"

namespace {

// Lends a C stream to the encoder as its byte sink. The stream is borrowed, not owned:
// WritePicture opens it and closes it after encoding. A short write comes back as false.
class FileSink : public host::ByteSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    bool Write(const void* data, size_t count) override { return std::fwrite(data, 1, count, file_) == count; }

private:
    std::FILE* file_;
};

// Writes the PNG straight to its final path, replacing a file already there. Success needs both
// the encoding and the close; otherwise the partial file is removed, so the packer can't pick up a
// truncated picture.
bool WritePicture(const skin::Picture& picture, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    FileSink sink(file);
    const bool encoded = host::EncodeArgb("PNG", picture.Pixels().data(), picture.Width(), picture.Height(),
                                          picture.Width(), sink) == host::CodecStatus::kOk;
    // Closing comes before the result of the encoding is looked at, so the stream is closed on
    // both outcomes. Its result counts too: buffered bytes may reach the disk only here, and a
    // full disk can first show now.
    const bool closed = std::fclose(file) == 0;
    if (encoded && closed) return true;
    std::remove(path.c_str());
    return false;
}

// The style script's constants; false (with the problems printed) when it cannot be
// read or has errors.
bool ReadStyle(const std::string& path, skin::PaneStyle* style) {
    // Binary mode keeps the bytes as they are, with no line-end translation on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_skin: cannot read %s\n", path.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The script goes through the resource packer itself, so constants follow the same syntax as
    // in other scripts. Only the errors and the constants of the result are used here.
    const zrf::PackOutput packed = zrf::Pack(text.str(), path, std::vector<std::string>{});
    // Prints the whole list before giving up, so one run shows all the problems the packer found.
    for (const std::string& error : packed.errors) std::fprintf(stderr, "%s\n", error.c_str());
    if (!packed.errors.empty()) return false;
    std::vector<std::pair<std::string, skin::StyleValue>> constants;
    // A quoted constant is handed on as UTF-8 text, an unquoted one as the word written in the
    // script. The quoted flag goes along, so a quoted "4" stays distinct from a bare 4.
    for (const auto& [name, token] : packed.constants)
        constants.emplace_back(name, skin::StyleValue{token.quoted ? zrf::UnitsToUtf8(token.units) : token.word,
                                                      token.quoted});
    std::string error;
    if (skin::ReadPaneStyle(constants, style, &error)) return true;
    std::fprintf(stderr, "make_skin: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

}  // namespace

// Exit codes: 2 for a wrong call, 1 for the first failure, 0 when everything was written. A
// failure stops the run but leaves the pictures written so far. The output folder must exist
// already, since the first pictures are opened in it before any folder is created.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_skin <style.zrs> <output folder>\n");
        return 2;
    }
    skin::PaneStyle paneStyle;
    // Read before anything is drawn, so a faulty script leaves the output folder untouched.
    if (!ReadStyle(argv[1], &paneStyle)) return 1;
    const std::string folder = argv[2];
    for (const skin::PanePicture& pane : skin::DrawPanePictures(paneStyle)) {
        if (!WritePicture(pane.picture, folder + "/" + pane.file)) {
            std::fprintf(stderr, "make_skin: cannot write %s/%s\n", folder.c_str(), pane.file.c_str());
            return 1;
        }
    }
    // Cursors are drawn with the defaults of CursorStyle; the constants of the style script don't
    // reach them.
    const skin::CursorStyle style;
    for (const skin::CursorPicture& cursor : skin::Cursors()) {
        skin::Picture picture(cursor.size, cursor.size);
        std::string error;
        if (!skin::DrawCursor(cursor, style, &picture, &error)) {
            std::fprintf(stderr, "make_skin: %s: %s\n", cursor.file, error.c_str());
            return 1;
        }
        if (!WritePicture(picture, folder + "/" + cursor.file)) {
            std::fprintf(stderr, "make_skin: cannot write %s/%s\n", folder.c_str(), cursor.file);
            return 1;
        }
    }
    // Shared by the sprite, tracing and stencil pictures. It takes the full path because these go
    // to different folders, and prints its own message, so callers just return 1.
    const auto drawShapes = [](const skin::ShapePicture& shapes, const std::string& path) {
        skin::Picture picture(shapes.width, shapes.height);
        std::string error;
        if (!skin::DrawShapes(shapes, &picture, &error)) {
            std::fprintf(stderr, "make_skin: %s: %s\n", shapes.file, error.c_str());
            return false;
        }
        if (WritePicture(picture, path)) return true;
        std::fprintf(stderr, "make_skin: cannot write %s\n", path.c_str());
        return false;
    };
    if (!drawShapes(skin::SpritePicture(), folder + "/" + skin::SpritePicture().file)) return 1;
    for (int32_t i = 0; i < skin::kSpriteColourCount; ++i) {
        skin::Picture picture(skin::kSpriteColourWidth, skin::kSpriteColourHeight);
        skin::DrawSpriteColours(i, &picture);
        const std::string path = folder + "/" + skin::SpriteColourFile(i);
        if (!WritePicture(picture, path)) {
            std::fprintf(stderr, "make_skin: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    // The tracing images go into a folder of their own, copied beside the program.
    const std::string tracing = folder + "/Tracing Images";
    // Not examined afterwards: an existing folder is no error, and a folder that could not be
    // created shows up as a failed write of the first picture in it.
    std::error_code ignored;
    std::filesystem::create_directories(tracing, ignored);
    for (const skin::ShapePicture& shapes : skin::TracingPictures())
        if (!drawShapes(shapes, tracing + "/" + shapes.file)) return 1;
    // The default stencil collection, copied into the program's stencil folder.
    const std::string stencils = folder + "/Stencils/Basic Shapes";
    std::filesystem::create_directories(stencils, ignored);
    for (const skin::ShapePicture& shapes : skin::StencilPictures())
        if (!drawShapes(shapes, stencils + "/" + shapes.file)) return 1;
    // So do the custom picker pictures, each in its folder.
    const std::string pickers = folder + "/Custom Pickers";
    for (const skin::PanePicture& picker : skin::DrawCustomPickers()) {
        const std::string path = pickers + "/" + picker.file;
        // A picker's file name may hold a subfolder, so the parent is taken from the full path and
        // made for each picture. This also creates the pickers folder itself; repeating it for the
        // same folder does nothing.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        if (!WritePicture(picker.picture, path)) {
            std::fprintf(stderr, "make_skin: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    for (const skin::MarkPicture& mark : skin::Marks()) {
        // Each mark brings its own width and height, unlike the square cursors.
        skin::Picture picture(mark.width, mark.height);
        std::string error;
        if (!skin::DrawMark(mark, &picture, &error)) {
            std::fprintf(stderr, "make_skin: %s: %s\n", mark.file, error.c_str());
            return 1;
        }
        if (!WritePicture(picture, folder + "/" + mark.file)) {
            std::fprintf(stderr, "make_skin: cannot write %s/%s\n", folder.c_str(), mark.file);
            return 1;
        }
    }
    return 0;
}
