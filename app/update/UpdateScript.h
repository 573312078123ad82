#pragma once
// Update scripts: the "KVU-command" text of a signed package answer. It is cut into
// lines at "@@newline" (and at a carriage return); a line holding "@@osexecute"
// anywhere is a path to open with the desktop's program for it, every other line a
// program to run with its arguments. No line ever reaches a shell: a line is split into
// arguments at blanks and tabs, a pair of double quotes (written, or as "@@quote")
// keeps blanks inside one argument and is dropped, and every other character (';', '|',
// '&', '$', '(', ')', backticks and '>' among them) is plain text.
//
// The placeholders "@@filename", "@@workingdir", "@@supportdir", "@@downloaddir",
// "@@downloadpath" and "@@quote" are matched in that order, case and all, against the
// script as the server wrote it; none of them overlaps another, so this equals
// replacing them one after the other. A path stands inside whichever argument it is
// written in, exactly as its bytes are: blanks, quotes, "@@newline" or a placeholder's
// name inside a folder's name are never read as script.
//
// A line holding a control character (a tab aside), an unmatched quote, or more than
// 4095 bytes once its paths are in place runs nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/text/zCString.h"

// The values of the path placeholders, as UTF-8.
struct UpdateScriptPaths {
    std::string fileName;      // "@@filename": the download's file name
    std::string workingDir;    // "@@workingdir": base folder 0
    std::string supportDir;    // "@@supportdir": base folder 1
    std::string downloadDir;   // "@@downloaddir": the folder holding the download
    std::string downloadPath;  // "@@downloadpath"
};

struct UpdateScriptLine {
    enum Kind : int32_t {
        kNothing = 0,  // an empty line
        kRun = 1,      // arguments: the program and its arguments
        kOpen = 2,     // arguments: the one path to open
        kRefused = 3,  // control character, unmatched quote or too long: nothing runs
    };
    Kind kind = kNothing;
    std::vector<std::string> arguments;
};

// The most bytes of a line, its paths in place.
constexpr size_t kUpdateScriptLineMaxBytes = 4095;
// How long one program of a script may run before it is killed: ten minutes.
constexpr uint64_t kUpdateScriptDeadlineMs = 600000;

// The script's lines in order. The server's text counts as the bytes that arrived (a
// header's units are its bytes); a unit above 0xFF is taken as its UTF-8.
std::vector<UpdateScriptLine> ParseUpdateScript(const zCString& script, const UpdateScriptPaths& paths);

// Runs the lines one after another: a program through the host's process runner (a
// name without a path is the system's, never one of the user's PATH), waited for,
// killed when it runs past deadlineMs; a path through the host's launcher,
// not waited for, and only when it is absolute and something is there. A line's
// failure does not stop the others. False when a program was killed at its deadline:
// the lines after it do not run.
bool RunUpdateScriptLines(const std::vector<UpdateScriptLine>& lines, uint64_t deadlineMs);
