// Draws the application's pictures as PNG files into a folder, from which the resource
// packer takes them by name. The build runs it; nothing in the pictures is drawn by
// hand.
//
//   make_skin <output folder>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/host/codecs.h"
#include "tools/skin/SkinPictures.h"

namespace {

class FileSink : public host::ByteSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    bool Write(const void* data, size_t count) override { return std::fwrite(data, 1, count, file_) == count; }

private:
    std::FILE* file_;
};

bool WritePicture(const skin::Picture& picture, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    FileSink sink(file);
    const bool encoded = host::EncodeArgb("PNG", picture.Pixels().data(), picture.Width(), picture.Height(),
                                          picture.Width(), sink) == host::CodecStatus::kOk;
    const bool closed = std::fclose(file) == 0;
    if (encoded && closed) return true;
    std::remove(path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skin <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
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
    std::error_code ignored;
    std::filesystem::create_directories(tracing, ignored);
    for (const skin::ShapePicture& shapes : skin::TracingPictures())
        if (!drawShapes(shapes, tracing + "/" + shapes.file)) return 1;
    return 0;
}
