#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "framework/host/print.h"

namespace host {

// A test's stand-in for the user of the dialogs, which are then not shown: each dialog
// takes the next answer (0 accepted, 2 cancelled; none left: cancelled), and an
// accepted page setup chooses `paper` unless it is 0 x 0.
struct QtPrintUser {
    std::deque<int32_t> answers;
    PrintPageSize paper;
};

// Prints through the toolkit's printer support: the system's printers where there are
// any, else (and whenever the print dialog says so) a PDF file. The dialogs are the
// toolkit's own; they need the widget application, which is made when none exists yet
// and a display can be reached. Without one a session opens, but its dialogs fail.
class QtPrint final : public Print {
public:
    QtPrint() = default;
    // Sessions start printing into this PDF file (UTF-8 path) rather than the default
    // printer; the print dialog proposes it and may still choose otherwise.
    // With a user, the dialogs ask it instead of showing themselves; it must outlive
    // the sessions.
    explicit QtPrint(std::string pdfFile, QtPrintUser* user = nullptr) : pdfFile_(std::move(pdfFile)), user_(user) {}

    int32_t OpenSession(std::unique_ptr<PrintSession>& session) override;

private:
    std::string pdfFile_;
    QtPrintUser* user_ = nullptr;
};

}  // namespace host
