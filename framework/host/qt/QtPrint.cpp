#include "framework/host/qt/QtPrint.h"

#include <memory>

#include <QApplication>
#include <QImage>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "framework/host/MemoryShort.h"
#include "framework/host/qt/QtAlert.h"
#include "framework/host/qt/QtDialogs.h"

namespace host {

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kFailed = 1;
constexpr int32_t kCancelled = 2;
constexpr int32_t kNoMemory = 5;
constexpr double kPointsPerInch = 72.0;

QString FromUTF8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A modal dialog of the toolkit over the current window: 0 accepted, 2 cancelled.
int32_t Ask(QDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    StayAboveCurrentWindow(dialog);
    return dialog.exec() == QDialog::Accepted ? kDone : kCancelled;
}

// One printer with its page format; a document is one painter pass over it. Memory that
// runs out inside the toolkit fails a call with 5.
class QtPrintSession final : public PrintSession {
public:
    QtPrintSession(const std::string& pdfFile, QtPrintUser* user) : pdfFile_(pdfFile), user_(user) {}

    int32_t PageSetupDialog() override {
        return IfMemoryShort(kNoMemory, [&] {
            if (painter_.isActive() || !Printer()) return kFailed;
            if (user_) {
                const int32_t answer = UserAnswer();
                if (answer == kDone && user_->paper.width > 0 && user_->paper.height > 0) {
                    const QPageSize paper(QSize(user_->paper.width, user_->paper.height), QString(),
                                          QPageSize::ExactMatch);
                    if (!printer_->setPageSize(paper)) return kFailed;
                }
                return answer;
            }
            if (!WidgetApplication()) return kFailed;
            QPageSetupDialog dialog(printer_.get(), QApplication::activeWindow());
            return Ask(dialog);
        });
    }

    int32_t PrintDialog(const std::string& documentName) override {
        return IfMemoryShort(kNoMemory, [&] {
            if (painter_.isActive() || !Printer()) return kFailed;
            printer_->setDocName(FromUTF8(documentName));
            if (user_) return UserAnswer();
            if (!WidgetApplication()) return kFailed;
            QPrintDialog dialog(printer_.get(), QApplication::activeWindow());
            // One image on one page: no page range to choose.
            dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
            return Ask(dialog);
        });
    }

    PrintPageSize PageSize() override {
        return IfMemoryShort(PrintPageSize{0, 0}, [&] {
            if (!Printer()) return PrintPageSize{0, 0};
            const QRect paper = printer_->pageLayout().fullRectPoints();
            return PrintPageSize{paper.width(), paper.height()};
        });
    }

    int32_t BeginDocument() override {
        return IfMemoryShort(kNoMemory, [&] {
            if (painter_.isActive() || !Printer()) return kFailed;
            pages_ = 0;
            return painter_.begin(printer_.get()) ? kDone : kFailed;
        });
    }

    int32_t BeginPage() override {
        return IfMemoryShort(kNoMemory, [&] {
            if (!painter_.isActive() || pageOpen_) return kFailed;
            // The painter's pass already holds the first page.
            if (pages_ > 0 && !printer_->newPage()) return kFailed;
            ++pages_;
            pageOpen_ = true;
            const double scale = printer_->resolution() / kPointsPerInch;
            painter_.resetTransform();
            painter_.scale(scale, scale);
            return kDone;
        });
    }

    int32_t DrawImage(const PrintImage& image, const PrintRect& where) override {
        return IfMemoryShort(kNoMemory, [&] {
            if (!pageOpen_ || !image.pixels || image.width <= 0 || image.height <= 0 ||
                image.rowWords < image.width)
                return kFailed;
            // The pixels stay the caller's: the painter reads them before it returns.
            const QImage pixels(reinterpret_cast<const uchar*>(image.pixels), image.width, image.height,
                                qsizetype(image.rowWords) * qsizetype(sizeof(uint32_t)), QImage::Format_ARGB32);
            painter_.drawImage(QRectF(where.x, where.y, where.width, where.height), pixels);
            return kDone;
        });
    }

    int32_t EndPage() override {
        if (!pageOpen_) return kFailed;
        pageOpen_ = false;
        return kDone;
    }

    int32_t EndDocument() override {
        return IfMemoryShort(kNoMemory, [&] {
            if (!painter_.isActive()) return kFailed;
            pageOpen_ = false;
            return painter_.end() ? kDone : kFailed;
        });
    }

private:
    // The toolkit's printer needs its application object, which a session opened by a
    // headless program may not have yet: the printer is made on first use, and without
    // a display to make the application on, the session's calls fail instead.
    QPrinter* Printer() {
        if (printer_) return printer_.get();
        if (!WidgetApplication()) return nullptr;
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Page coordinates start at the paper's corner, not at the printable area's.
        printer_->setFullPage(true);
        // A device unit of one point puts images exactly where asked; images keep their
        // own pixels whatever the unit.
        printer_->setResolution(int(kPointsPerInch));
        if (!pdfFile_.empty()) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(FromUTF8(pdfFile_));
        }
        return printer_.get();
    }

    int32_t UserAnswer() {
        if (user_->answers.empty()) return kCancelled;
        const int32_t answer = user_->answers.front();
        user_->answers.pop_front();
        return answer;
    }

    std::string pdfFile_;
    std::unique_ptr<QPrinter> printer_;
    QtPrintUser* user_;
    QPainter painter_;
    int32_t pages_ = 0;
    bool pageOpen_ = false;
};

}  // namespace

int32_t QtPrint::OpenSession(std::unique_ptr<PrintSession>& session) {
    session.reset();
    return IfMemoryShort(kNoMemory, [&] {
        session = std::make_unique<QtPrintSession>(pdfFile_, user_);
        return kDone;
    });
}

}  // namespace host
