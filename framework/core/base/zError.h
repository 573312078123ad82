#pragma once
// The error reporter and the texts of the result codes.

#include <cstdint>

#include "framework/core/base/zResult.h"

class zCString;

// 1 while ReportError shows its alert, else 0. Reports made meanwhile are dropped.
extern int32_t gReportingError;

// Assigns the code's message to *text (codes above 31, and negative ones, read as
// code 1) and returns that assignment's result; with a null `text` returns `code`
// and does nothing.
zResult GetErrorText(zResult code, zCString* text);

// The application's own words for memory that ran out: when set, ReportError first
// offers it every report of kOutOfMemory with the caller's message (may be null); it
// answers true when it has told the user, and ReportError then shows nothing more.
using zOutOfMemoryReport = bool (*)(const char* message);
extern zOutOfMemoryReport gOutOfMemoryReport;

// While one lives, ReportError and ReportProblem show nothing: a task whose failure is
// told once, for its own reason, holds the reports of the steps inside it.
class zCHeldReports {
public:
    zCHeldReports();
    ~zCHeldReports();
    zCHeldReports(const zCHeldReports&) = delete;
    zCHeldReports& operator=(const zCHeldReports&) = delete;
};
// Whether a zCHeldReports lives: reporters of their own hold their alerts too.
bool ReportsHeld();

// Shows a plain alert titled "Error." whose text is the code's message, followed on
// the next line by `message` (Mac OS Roman, may be null) when there is one. The
// cursors and the heartbeat are held still while it is up and put back afterwards.
// kHandledResult shows nothing: what handled it (a refusal) has told the user already.
void ReportError(zResult code, const char* message);
// Shows a plain alert with the title and the text as ReportError shows its own, for a
// refusal that no result code names.
void ReportProblem(const zCString& title, const zCString& text);

// "Debug Assert: File:  <file>   Line: <line>\n" as a length-prefixed string in one
// static buffer shared by all calls; cut at 255 bytes, the most a length byte counts.
unsigned char* FormatAssertText(const char* file, int32_t line);
