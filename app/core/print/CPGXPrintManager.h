#pragma once
// CPGXPrintManager: prints the painting. It keeps one printing session with its page
// format from Init on, shows the page setup dialog, and prints one image centred on
// one page at the document's resolution.

#include <cstdint>
#include <memory>

#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"
#include "framework/host/print.h"

class CImage;

class CPGXPrintManager : public zCCmdTarget {
public:
    static constexpr float kDefaultResolution = 75.0f;
    static constexpr float kMinResolution = 10.0f;
    static constexpr float kMaxResolution = 3000.0f;

    CPGXPrintManager() = default;
    // The session goes with the manager.
    ~CPGXPrintManager() override = default;
    CPGXPrintManager(const CPGXPrintManager&) = delete;
    CPGXPrintManager& operator=(const CPGXPrintManager&) = delete;

    // The manager takes no messages.
    int32_t HandleMessage(uint32_t, zCCmdTarget*, int64_t, int32_t) override { return 0; }
    // Opens the session with the default page format, in place of any earlier one:
    // 0, or 24 when it cannot be had.
    virtual zResult Init();

    // The page setup dialog on the session's page format: 0 whether accepted or
    // cancelled; 24 when the dialog fails or there is no session.
    zResult PageSetup();
    // Asks with the print dialog and prints the image centred on one page, each image
    // pixel 72 / resolution points wide; `name` titles the job. Answers 0 in every
    // case: a cancelled dialog, a missing session or a failure prints nothing more.
    zResult Print(CImage& image, const zCString& name = zCString());

    // Pixels per inch of the printed image, kept within 10 .. 3000 (a value not above
    // 10 gives 10).
    void SetResolution(float resolution);
    float GetResolution() const { return resolution_; }
    // 1 once Init has opened the session.
    int32_t IsValid() const { return valid_; }

private:
    std::unique_ptr<host::PrintSession> session_;
    int32_t valid_ = 0;
    float resolution_ = kDefaultResolution;
};
