/*
 * Each test opens a session that prints to a PDF in a temporary folder, answers its dialogs,
 * prints one red image and measures the ink on the resulting page. Dialogs are answered either by
 * a handler queued before the real Qt dialog opens, or by a scripted user that shows no dialog.
 * The session calls return 0 for success or acceptance and 2 for a cancelled dialog. Positions and
 * sizes are in PDF points, counted from the page's top left corner. The last test covers the
 * process-wide print backend and its fake.
 */
#include "framework/host/qt/QtPrint.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPageSetupDialog>
#include <QPrintDialog>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/host/fake/FakePrint.h"
#include "tests/support/QtModal.h"
#include "tests/support/PdfPage.h"
#include "tests/support/TempFolder.h"

namespace qtprinttest {

using qtmodal::WhenShown;

constexpr uint32_t kRed = 0xFFFF0000;

// Prints a red image of the size into the rectangle on one page of the session.
void PrintRed(host::PrintSession& session, int32_t width, int32_t height, const host::PrintRect& where) {
    // The session gets a bare pointer to these pixels, so they must stay alive until DrawImage has
    // returned. The image's last field is the row length in pixels, here the width because the
    // rows are packed.
    const std::vector<uint32_t> pixels(size_t(width) * size_t(height), kRed);
    // A failed ASSERT leaves only this helper, so the calling test carries on and fails again when
    // it reads the PDF.
    ASSERT_EQ(session.BeginDocument(), 0);
    ASSERT_EQ(session.BeginPage(), 0);
    EXPECT_EQ(session.DrawImage({width, height, pixels.data(), width}, where), 0);
    EXPECT_EQ(session.EndPage(), 0);
    EXPECT_EQ(session.EndDocument(), 0);
}

class QtPrintTest : public ::testing::Test {
protected:
    void SetUp() override { qtmodal::NeedWidgetApplication(); }
    // The QtPrint object is gone once this returns, while the session lives on, so a session must
    // not depend on the object that opened it. A failed open is only recorded here, and the caller
    // may then receive null.
    std::unique_ptr<host::PrintSession> Open(host::QtPrintUser* user = nullptr) {
        host::QtPrint print(pdf, user);
        std::unique_ptr<host::PrintSession> session;
        EXPECT_EQ(print.OpenSession(session), 0);
        return session;
    }
    PdfPage Read() {
        PdfPage page;
        std::string error;
        EXPECT_TRUE(ReadPdfPage(pdf, page, error)) << error;
        return page;
    }
    TempFolder folder;
    // Members are initialised in declaration order, so the folder has to stay above the path that
    // is built from it.
    std::string pdf = folder.File("out.pdf");
};

TEST_F(QtPrintTest, AcceptedDialogsPrintTheImageIntoItsRectangleOnThePaper) {
    auto session = Open();
    ASSERT_NE(session, nullptr);
    // The handler has to be in place before PageSetupDialog is called, because that call returns
    // only after the dialog has been answered.
    WhenShown<QPageSetupDialog>([](QPageSetupDialog& dialog) { dialog.accept(); });
    EXPECT_EQ(session->PageSetupDialog(), 0);
    WhenShown<QPrintDialog>([](QPrintDialog& dialog) { dialog.accept(); });
    ASSERT_EQ(session->PrintDialog("Bild ü"), 0);
    const host::PrintPageSize paper = session->PageSize();
    // The rectangle is left, top, width and height: 100 + 72 = 172 and 200 + 36 = 236 give the ink
    // edges expected below.
    PrintRed(*session, 20, 10, {100, 200, 72, 36});

    const PdfPage page = Read();
    // The session gives the paper in whole points while the PDF keeps fractions, hence the
    // tolerance of half a point.
    EXPECT_NEAR(page.widthPoints, paper.width, 0.5);
    EXPECT_NEAR(page.heightPoints, paper.height, 0.5);
    const PdfInk ink = InkOf(page);
    EXPECT_TRUE(InkNear(ink, 100, 200, 172, 236));
    // This is the rectangle's centre: 100 + 72 / 2 = 136 and 200 + 36 / 2 = 218.
    EXPECT_TRUE(NearColour(page.At(136, 218), 0xFF0000)) << std::hex << page.At(136, 218);
}

TEST_F(QtPrintTest, CancelledDialogsAnswerTwoAndPrintNothing) {
    auto session = Open();
    const host::PrintPageSize before = session->PageSize();
    WhenShown<QPageSetupDialog>([](QPageSetupDialog& dialog) {
        auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
        // Another paper is picked before rejecting, so the unchanged page size checked below shows
        // that a cancelled dialog's choice is dropped.
        if (sizes && sizes->count() > 1) sizes->setCurrentIndex(sizes->currentIndex() == 0 ? 1 : 0);
        dialog.reject();
    });
    EXPECT_EQ(session->PageSetupDialog(), 2);
    EXPECT_EQ(session->PageSize().width, before.width);
    EXPECT_EQ(session->PageSize().height, before.height);
    WhenShown<QPrintDialog>([](QPrintDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(session->PrintDialog("x"), 2);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(QtPrintTest, PageSetupKeepsThePaperChosenForTheDocuments) {
    auto session = Open();
    WhenShown<QPageSetupDialog>([](QPageSetupDialog& dialog) {
        auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
        ASSERT_NE(sizes, nullptr);
        // Matching on the start allows for more text after the paper's name. The index is -1 when
        // nothing matches.
        const int index = sizes->findText(QStringLiteral("A3"), Qt::MatchStartsWith);
        ASSERT_GE(index, 0);
        sizes->setCurrentIndex(index);
        dialog.accept();
    });
    ASSERT_EQ(session->PageSetupDialog(), 0);
    // A3 is 297 x 420 mm, which is 841.89 x 1190.55 points. The session rounds this to 842 x 1191,
    // and the PDF page keeps the fractions.
    EXPECT_EQ(session->PageSize().width, 842);
    EXPECT_EQ(session->PageSize().height, 1191);
    WhenShown<QPrintDialog>([](QPrintDialog& dialog) { dialog.accept(); });
    ASSERT_EQ(session->PrintDialog("a3"), 0);
    PrintRed(*session, 4, 4, {0, 0, 10, 10});
    const PdfPage page = Read();
    EXPECT_NEAR(page.widthPoints, 841.89, 0.5);
    EXPECT_NEAR(page.heightPoints, 1190.55, 0.5);
}

TEST_F(QtPrintTest, AStandInUserAnswersWithoutDialogsAndChoosesThePaper) {
    // Both kinds of dialog take their answers from this one list in call order: the page setups
    // use up 2 and 0, the print dialogs the next 2 and 0. The 500 x 400 paper takes effect only
    // with an accepted page setup.
    host::QtPrintUser user{{2, 0, 2, 0}, {500, 400}};
    auto session = Open(&user);
    EXPECT_EQ(session->PageSetupDialog(), 2);
    EXPECT_NE(session->PageSize().width, 500);
    EXPECT_EQ(session->PageSetupDialog(), 0);
    EXPECT_EQ(session->PageSize().width, 500);
    EXPECT_EQ(session->PageSize().height, 400);
    EXPECT_EQ(session->PrintDialog("a"), 2);
    EXPECT_EQ(session->PrintDialog("b"), 0);
    EXPECT_EQ(session->PrintDialog("c"), 2) << "no answer left: cancelled";
    // Printing still works after the cancelled third dialog, so a cancel does not undo what was
    // accepted earlier.
    PrintRed(*session, 2, 2, {10, 20, 30, 40});
    const PdfPage page = Read();
    EXPECT_NEAR(page.widthPoints, 500, 0.01);
    EXPECT_NEAR(page.heightPoints, 400, 0.01);
    const PdfInk ink = InkOf(page);
    EXPECT_TRUE(InkNear(ink, 10, 20, 40, 60));
}

TEST_F(QtPrintTest, StepsOutOfOrderFail) {
    auto session = Open();
    const uint32_t pixel = kRed;
    EXPECT_NE(session->BeginPage(), 0) << "no document";
    EXPECT_NE(session->DrawImage({1, 1, &pixel, 1}, {0, 0, 1, 1}), 0) << "no page";
    EXPECT_NE(session->EndPage(), 0);
    EXPECT_NE(session->EndDocument(), 0);
    ASSERT_EQ(session->BeginDocument(), 0);
    // The refused second start must leave the first document open, as the page and document steps
    // below still succeed.
    EXPECT_NE(session->BeginDocument(), 0) << "one document at a time";
    EXPECT_NE(session->PrintDialog("x"), 0) << "no dialog while printing";
    EXPECT_NE(session->PageSetupDialog(), 0);
    ASSERT_EQ(session->BeginPage(), 0);
    // A refused image must not end the page: EndPage still returns 0 afterwards.
    EXPECT_NE(session->DrawImage({1, 1, nullptr, 1}, {0, 0, 1, 1}), 0) << "no pixels";
    EXPECT_NE(session->DrawImage({2, 1, &pixel, 1}, {0, 0, 1, 1}), 0) << "rows shorter than the image";
    EXPECT_EQ(session->EndPage(), 0);
    EXPECT_EQ(session->EndDocument(), 0);
}

TEST(PrintTest, FakeReplacesTheBackendForItsLifetime) {
    host::Print* before = &host::GetPrint();
    {
        // The fake becomes the global backend when it is constructed and gives the place back to
        // the earlier one when this scope ends.
        host::FakePrint fake;
        EXPECT_EQ(&host::GetPrint(), &fake);
        std::unique_ptr<host::PrintSession> session;
        EXPECT_EQ(host::GetPrint().OpenSession(session), 0);
        EXPECT_EQ(session->PrintDialog("n"), 2);
        // Closing is logged when the session is destroyed, so it has to go before the calls are
        // compared.
        session.reset();
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"OpenSession", "PrintDialog n", "CloseSession"}));
    }
    EXPECT_EQ(&host::GetPrint(), before);
}

}  // namespace qtprinttest
