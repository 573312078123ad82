/*
 * Turns a result code into a message and shows it in an alert. ReportError filters the report, may
 * leave it to the application's out-of-memory reporter, and otherwise builds the text and passes
 * it to ReportProblem, which sets up its guards and shows the alert. Two globals gate this path:
 * the count of living zCHeldReports and the flag that is 1 while an alert is up. FormatAssertText
 * stands apart and only formats.
 */
#include "framework/core/base/zError.h"

#include <cstdio>

#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCString.h"
#include "framework/host/alert.h"

int32_t gReportingError = 0;
zOutOfMemoryReport gOutOfMemoryReport = nullptr;

namespace {

// A count rather than a flag, so that holds can nest: with two alive, ending the inner one leaves
// 1 and reports stay held.
int32_t gReportsHeld = 0;

// Indexed by the code's value, so the order must follow the enum in zResult.h: kOutOfMemory is 5
// and finds the sixth text. A new code needs its text here and a higher kLastResultCode.
const char* const kMessages[kLastResultCode + 1] = {
    "Success!",
    "Generic Failure.",
    "Handled result.",
    "Operation completed successfully",
    "User has cancelled operation.",
    "Not enough memory to perform action.",
    "Bad parameter has been passed.",
    "An object couldn't be accessed because it was busy or in use already.",
    "A function call has been made to an object that is invalid.",
    "A file could not be located.",
    "The function has not been written yet.",
    "A system preference couldn't be read/written.",
    "A parameter was out of sensible range.",
    "A buffer has been accessed past its end.",
    "An error occurred opening the requested file.",
    "An error occurred on attempting to close a file stream.",
    "An error occurred on attempting to read/write data from/to a file stream.",
    "The file being accessed is invalid.",
    "The target file already existed.",
    "An error occurred on attempting to return a path name.",
    "An error occurred parsing data from a text resource file.",
    "An error occurred writing data to a binary resource file.",
    "A requested resource was not found.",
    "An error occurred reading data from a binary resource file.",
    "An error occurred on attempting to create an object.",
    "The object being accessed is damaged (overwritten?).",
    "Whatever you did, it was in really bad taste,\nwe implore you to reconsider.",
    "A network operation has failed - not fatal, execution may continue",
    "A network error occurred - networking is probably no longer functional.",
    "An object which has a key value that's already present in the dictionary cannot be inserted.",
    "The comparison callback for this dictionary returned an invalid result.",
    ("An action that required a valid key to be found failed due to no key of that value being present in the "
     "dictionary."),
};

const char* MessageFor(zResult code) {
    if (code < 0 || code > kLastResultCode) code = kGenericFailure;
    return kMessages[code];
}

// Clears the re-entry flag on every way out of ReportError.
class ReportingScope {
public:
    ReportingScope() { gReportingError = 1; }
    ~ReportingScope() { gReportingError = 0; }
    ReportingScope(const ReportingScope&) = delete;
    ReportingScope& operator=(const ReportingScope&) = delete;
};

}  // namespace

zCHeldReports::zCHeldReports() { ++gReportsHeld; }
zCHeldReports::~zCHeldReports() { --gReportsHeld; }
bool ReportsHeld() { return gReportsHeld > 0; }

zResult GetErrorText(zResult code, zCString* text) {
    if (!text) return code;
    return text->Assign(MessageFor(code));
}

void ReportError(zResult code, const char* message) {
    // A handled result was told where it was handled: it is never reported again.
    if (code == kHandledResult || gReportsHeld > 0) return;
    // Runs after the test for held reports, so a hold silences the application's own words too.
    if (code == kOutOfMemory && gOutOfMemoryReport && gOutOfMemoryReport(message)) return;
    zCString body;
    // The report is best effort: a text that cannot be found or built leaves less to show.
    (void)GetErrorText(code, &body);
    if (message) {
        body.Append(u'\n');
        body += zCString(message);
    }
    ReportProblem(zCString("Error."), body);
}

void ReportProblem(const zCString& title, const zCString& text) {
    // Tested here as well, because callers may come straight to this function without passing
    // through ReportError.
    if (gReportingError == 1 || gReportsHeld > 0) return;
    // Declared first and so destroyed last: the flag stays 1 until the guards below have ended,
    // and a report raised by their clean-up is dropped.
    ReportingScope reporting;
    // Made in this order and ended in reverse: both cursors come back as they were.
    CCursorStateGuard cursorState;
    CSystemCursorGuard systemCursor;
    CHeartbeatPause heartbeat;
    host::GetAlert().Show(host::AlertKind::kWarning, title.ToUTF8(), text.ToUTF8());
}

unsigned char* FormatAssertText(const char* file, int32_t line) {
    // One spare byte: the length-prefixed form is one byte longer than the text.
    static unsigned char buffer[257];
    // The limit of 256 includes the terminator, so at most 255 characters are kept; a very long
    // file name costs the line number at the end.
    std::snprintf(reinterpret_cast<char*>(buffer), 256, "Debug Assert: File:  %s   Line: %d\n", file ? file : "",
                  static_cast<int>(line));
    return CToPString(buffer);
}
