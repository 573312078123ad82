// zrfc -o <output.zrf> [-f <files folder>]... <script.zrs>
// Packs a resource script into a resource file. File paths in the script are relative
// to the files folder, by default the script's own folder; with several, a path names
// the file in the first folder that holds one. Nothing is written when the script has
// an error; every error is printed.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zrf/ZrfPack.h"

int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> files;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "-f" && i + 1 < argc) {
            files.push_back(argv[++i]);
        } else if (script.empty() && arg.rfind('-', 0) != 0) {
            script = arg;
        } else {
            script.clear();
            break;
        }
    }
    if (script.empty() || output.empty()) {
        std::fprintf(stderr, "usage: zrfc -o <output.zrf> [-f <files folder>]... <script.zrs>\n");
        return 2;
    }
    if (files.empty()) {
        const size_t slash = script.rfind('/');
        files.push_back(slash == std::string::npos ? "." : script.substr(0, slash));
    }
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zrfc: cannot read %s\n", script.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const zrf::PackOutput packed = zrf::Pack(text.str(), script, files);
    for (const std::string& error : packed.errors) std::fprintf(stderr, "%s\n", error.c_str());
    if (!packed.errors.empty()) return 1;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.bytes.data()), std::streamsize(packed.bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "zrfc: cannot write %s\n", output.c_str());
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
