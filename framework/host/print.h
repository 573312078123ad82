#pragma once
// Printing: a session that keeps one page format (paper, orientation) between its
// dialogs and prints documents of pages on which images are placed. Coordinates on a
// page are points (1/72 inch) from the paper's top-left corner, y growing downward.
// Results are the framework's codes: 0 done, 2 the user cancelled a dialog, any other
// value a failure. Where no printer is installed, the session still prints to a PDF
// file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

// The paper of the page format, in whole points.
struct PrintPageSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Where an image lands on the page, in points.
struct PrintRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// width x height pixels 0xAARRGGBB in host order with straight alpha, rows rowWords
// words apart; read during the call only.
struct PrintImage {
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* pixels = nullptr;
    ptrdiff_t rowWords = 0;
};

class PrintSession {
public:
    virtual ~PrintSession() = default;
    // Lets the user change the page format: 0 when accepted (the session keeps the new
    // format), 2 when cancelled (the format stays), else a failure.
    virtual int32_t PageSetupDialog() = 0;
    // Lets the user choose the printer and the settings of the next document: 0 when
    // accepted, 2 when cancelled, else a failure. `documentName` (UTF-8) titles the job.
    virtual int32_t PrintDialog(const std::string& documentName) = 0;
    // The paper of the current page format.
    virtual PrintPageSize PageSize() = 0;
    // Starts the document the print dialog prepared: 0, or a failure (nothing started).
    virtual int32_t BeginDocument() = 0;
    // Starts a page of the open document: 0, or a failure (no page started).
    virtual int32_t BeginPage() = 0;
    // Draws the image scaled into the rectangle of the open page: 0, or a failure.
    virtual int32_t DrawImage(const PrintImage& image, const PrintRect& where) = 0;
    // Ends the open page: 0, or a failure.
    virtual int32_t EndPage() = 0;
    // Ends the open document and hands it to the printer (or the file): 0, or a failure.
    virtual int32_t EndDocument() = 0;
};

class Print {
public:
    virtual ~Print() = default;
    // A new session with the default page format in `session`: 0, or a failure
    // (`session` then null).
    virtual int32_t OpenSession(std::unique_ptr<PrintSession>& session) = 0;
};

// The backend in use: the one last installed, else the toolkit's (or, in a build
// without one, a backend whose sessions cannot be opened); never null.
Print& GetPrint();
// Installs a backend (a test's fake) and returns the one it replaces, null for the
// default; null restores the default.
Print* SetPrint(Print* print);

}  // namespace host
