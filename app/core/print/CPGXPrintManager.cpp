/*
 * Runs one printing session through its dialogs and draws an image on a single page. Init has to
 * succeed first, since PageSetup and Print test valid_ before they touch session_. Print then goes
 * from dialog to document to page, and the value left by SetResolution fixes how large the pixels
 * come out.
 */
#include "app/core/print/CPGXPrintManager.h"

#include <cmath>

#include "framework/imaging/image/CImage.h"

namespace {

constexpr double kPointsPerInch = 72.0;

}  // namespace

zResult CPGXPrintManager::Init() {
    session_.reset();
    valid_ = 0;
    if (host::GetPrint().OpenSession(session_) != kSuccess || !session_) {
        session_.reset();
        return kCreateObjectError;
    }
    valid_ = 1;
    return kSuccess;
}

zResult CPGXPrintManager::PageSetup() {
    if (!valid_) return kCreateObjectError;
    const int32_t answer = session_->PageSetupDialog();
    return answer == kSuccess || answer == kHandledResult ? kSuccess : kCreateObjectError;
}

void CPGXPrintManager::SetResolution(float resolution) {
    // Written as a negated comparison so that NaN also lands on the minimum; resolution_ therefore
    // stays above zero and Print can divide by it.
    if (!(resolution > kMinResolution))
        resolution_ = kMinResolution;
    else
        resolution_ = resolution > kMaxResolution ? kMaxResolution : resolution;
}

zResult CPGXPrintManager::Print(CImage& image, const zCString& name) {
    if (!valid_) return kSuccess;
    if (session_->PrintDialog(name.ToUTF8()) != kSuccess) return kSuccess;
    if (session_->BeginDocument() != kSuccess) return kSuccess;
    if (session_->BeginPage() == kSuccess) {
        const host::PrintPageSize page = session_->PageSize();
        // At 300 pixels per inch the scale is 0.24, so 1200 pixels span 288 points and start at
        // 306 - 144 = 162 on a page 612 points wide. Nothing shrinks to fit: a larger image gets a
        // negative origin.
        const double scale = kPointsPerInch / resolution_;
        const double width = image.width * scale;
        const double height = image.height * scale;
        // The page is halved in whole points first, then the image's half taken off.
        const host::PrintRect where{std::trunc(page.width / 2 - width / 2), std::trunc(page.height / 2 - height / 2),
                                    width, height};
        void* pixels = nullptr;
        if (image.LockPixels(&pixels) == kSuccess) {
            if (pixels) {
                // The row step is handed over in 32-bit pixels, not bytes: 4096 bytes become 1024.
                const host::PrintImage printed{image.width, image.height, static_cast<const uint32_t*>(pixels),
                                               image.rowBytes / static_cast<ptrdiff_t>(sizeof(uint32_t))};
                session_->DrawImage(printed, where);
            }
            (void)image.UnlockPixels();  // unlocking what this locked cannot fail
        }
        session_->EndPage();
    }
    session_->EndDocument();
    return kSuccess;
}
