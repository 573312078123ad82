// zrfdump [-f <files folder>] <file.zrf>
// Prints a resource file as the resource script that packs back to it. With a files
// folder, embedded pictures and fonts are written there and named in the script;
// otherwise their bytes are printed. A record with no script form is an error.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/zrf/ZrfDump.h"

int main(int argc, char** argv) {
    std::string files;
    std::string input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-f" && i + 1 < argc)
            files = argv[++i];
        else if (input.empty() && arg.rfind('-', 0) != 0)
            input = arg;
        else
            input.assign(1, '-');
    }
    if (input.empty() || input == "-") {
        std::fprintf(stderr, "usage: zrfdump [-f <files folder>] <file.zrf>\n");
        return 2;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zrfdump: cannot read %s\n", input.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const zrf::DumpOutput dumped = zrf::Dump(bytes, files);
    std::fwrite(dumped.script.data(), 1, dumped.script.size(), stdout);
    for (const std::string& error : dumped.errors) std::fprintf(stderr, "zrfdump: %s\n", error.c_str());
    return dumped.errors.empty() ? 0 : 1;
}
