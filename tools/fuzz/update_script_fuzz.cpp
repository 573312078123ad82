// Feeds an update script, as the "KVU-command" header brings it, to the script's
// splitter with paths that hold blanks, quotes, shell characters and placeholder names,
// and runs the lines into the recording process runner and launcher: nothing is ever
// started, no shell above all. Checks what the splitting promises: the lines are the
// script's own (a path never adds one), and no line that runs holds a control character
// or more than 4095 bytes.
//
// Input: the script's bytes, then optionally a zero byte and a folder name that goes
// into every path.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/update/UpdateScript.h"
#include "framework/host/fake/FakeLauncher.h"
#include "framework/host/fake/FakeProcessRunner.h"

namespace {

constexpr size_t kMostInputBytes = 65536;

void Require(bool holds) {
    if (!holds) std::abort();
}

// The lines the script's own text makes: one more than its line ends.
size_t ScriptLines(const std::string& script) {
    static const std::string kNewline = "@@newline";
    size_t lines = 1;
    for (size_t at = 0; at < script.size();) {
        if (script[at] == '\r') {
            ++lines;
            ++at;
        } else if (script.compare(at, kNewline.size(), kNewline) == 0) {
            ++lines;
            at += kNewline.size();
        } else {
            ++at;
        }
    }
    return lines;
}

bool IsControl(char c) { return (uint8_t(c) < 0x20 && c != '\t') || c == 0x7F; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMostInputBytes) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string script = input.substr(0, split);
    std::string name = split == std::string::npos ? std::string("x") : input.substr(split + 1);
    // Paths are the program's own: no control characters in them.
    std::string folderName;
    for (const char c : name) {
        if (!IsControl(c) && c != '/') folderName += c;
    }

    UpdateScriptPaths paths;
    const std::string folder = "/tmp/a b\"c';d|@@newline@@quote@@osexecute " + folderName + "/";
    paths.fileName = folderName + " @@downloadpath.kvu";
    paths.workingDir = "/opt/@@workingdir \"x\"/Contents/";
    paths.supportDir = "/opt/$(y) `z`/";
    paths.downloadDir = folder;
    paths.downloadPath = folder + paths.fileName;

    zCString text;
    for (const char c : script) text.Append(char16_t(uint8_t(c)));

    host::FakeProcessRunner runner;
    host::FakeLauncher launcher;
    const std::vector<UpdateScriptLine> lines = ParseUpdateScript(text, paths);
    Require(lines.size() == ScriptLines(script));
    RunUpdateScriptLines(lines, kUpdateScriptDeadlineMs);

    size_t runLines = 0;
    for (const UpdateScriptLine& line : lines) {
        if (line.kind == UpdateScriptLine::kRun) ++runLines;
        if (line.kind == UpdateScriptLine::kOpen) Require(line.arguments.size() == 1);
        if (line.kind != UpdateScriptLine::kRun && line.kind != UpdateScriptLine::kOpen) {
            Require(line.arguments.empty());
            continue;
        }
        size_t bytes = 0;
        for (const std::string& argument : line.arguments) {
            bytes += argument.size();
            for (const char c : argument) Require(!IsControl(c));
        }
        Require(bytes <= kUpdateScriptLineMaxBytes);
    }
    Require(runner.runs.size() == runLines);
    for (const auto& run : runner.runs) Require(!run.empty());
    for (const uint64_t deadline : runner.deadlines) Require(deadline == kUpdateScriptDeadlineMs);
    return 0;
}
