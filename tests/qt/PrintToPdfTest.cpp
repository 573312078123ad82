// Printing the painting through the toolkit's own dialogs into a PDF file, as a user
// without a printer does, read back with pdfinfo and pdftoppm. The application core's
// tests reach no toolkit header, so this one runs on its own.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>

#include <filesystem>
#include <string>

#include "app/core/print/CPGXPrintManager.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/PdfPage.h"
#include "tests/support/QtModal.h"
#include "tests/support/TempFolder.h"

// The toolkit's font lookup keeps its font configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr uint32_t kPainted = 0xFF3366CC;

// A3 in the page setup dialog, accepted.
void ChooseA3(QPageSetupDialog& dialog) {
    auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
    ASSERT_NE(sizes, nullptr);
    const int index = sizes->findText(QStringLiteral("A3"), Qt::MatchStartsWith);
    ASSERT_GE(index, 0);
    sizes->setCurrentIndex(index);
    dialog.accept();
}

// Printing to the PDF file chosen in the print dialog, accepted.
void PrintToFile(QPrintDialog& dialog, const std::string& path) {
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_NE(printers, nullptr);
    const int file = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
    ASSERT_GE(file, 0);
    printers->setCurrentIndex(file);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path));
    dialog.accept();
}

class PrintToPdf : public ::testing::Test {
protected:
    void SetUp() override {
        qtmodal::NeedWidgetApplication();
        ASSERT_EQ(manager.Init(), kSuccess);
        ASSERT_TRUE(image.valid);
        void* pixels = nullptr;
        ASSERT_EQ(image.LockPixels(&pixels), kSuccess);
        for (int32_t i = 0; i < 750 * 750; ++i) static_cast<uint32_t*>(pixels)[i] = kPainted;
        EXPECT_EQ(kSuccess, image.UnlockPixels());
    }
    TempFolder folder;
    CPGXPrintManager manager;
    CImage image{750, 750};
};

// 750 pixels are 10 inches at 75 ppi and 2.5 inches at 300 ppi, centred on the A3 paper
// (842 x 1191 points).
TEST_F(PrintToPdf, ThePaintingPrintsCentredAtItsResolution) {
    struct Case {
        const char* name;
        float resolution;
        double left, top, side;
    } const cases[] = {
        {"75 ppi", 75.0f, 61, 235, 720},
        {"300 ppi", 300.0f, 331, 505, 180},
    };
    qtmodal::WhenShown<QPageSetupDialog>(ChooseA3);
    ASSERT_EQ(manager.PageSetup(), kSuccess);
    for (const Case& c : cases) {
        const std::string pdf = folder.File(std::string(c.name) + ".pdf");
        manager.SetResolution(c.resolution);
        qtmodal::WhenShown<QPrintDialog>([&](QPrintDialog& dialog) { PrintToFile(dialog, pdf); });
        EXPECT_EQ(manager.Print(image, zCString(u"Bild")), kSuccess) << c.name;

        PdfPage page;
        std::string error;
        ASSERT_TRUE(ReadPdfPage(pdf, page, error)) << c.name << ": " << error;
        EXPECT_NEAR(page.widthPoints, 841.89, 0.5) << c.name;
        EXPECT_NEAR(page.heightPoints, 1190.55, 0.5) << c.name;
        EXPECT_TRUE(InkNear(InkOf(page), c.left, c.top, c.left + c.side, c.top + c.side)) << c.name;
        const int32_t middleX = int32_t(c.left + c.side / 2);
        const int32_t middleY = int32_t(c.top + c.side / 2);
        EXPECT_TRUE(NearColour(page.At(middleX, middleY), kPainted & 0xFFFFFF)) << c.name;
    }
}

TEST_F(PrintToPdf, ACancelledPrintDialogPrintsNothing) {
    const std::string pdf = folder.File("cancelled.pdf");
    qtmodal::WhenShown<QPrintDialog>([&](QPrintDialog& dialog) {
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            name->setText(QString::fromStdString(pdf));
        dialog.reject();
    });
    EXPECT_EQ(manager.Print(image, zCString(u"Bild")), kSuccess);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
