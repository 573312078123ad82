#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework/host/print.h"

namespace host {

// Plays the printer and the user of the print dialogs: each dialog takes the next
// scripted answer (none left: the user cancels), each step answers its scripted result,
// and everything asked is recorded in `calls`, with the images drawn in `drawn`.
// Installs itself for its lifetime and then puts back the backend it replaced; its
// sessions must end before it does.
class FakePrint final : public Print {
public:
    struct Drawn {
        PrintRect where;
        int32_t width = 0;
        int32_t height = 0;
        // The image's pixels, row after row without padding.
        std::vector<uint32_t> pixels;
    };

    FakePrint() : previous_(SetPrint(this)) {}
    ~FakePrint() override { SetPrint(previous_); }
    FakePrint(const FakePrint&) = delete;
    FakePrint& operator=(const FakePrint&) = delete;

    int32_t OpenSession(std::unique_ptr<PrintSession>& session) override {
        calls.push_back("OpenSession");
        if (openResult != 0) {
            session.reset();
            return openResult;
        }
        session = std::make_unique<Session>(*this);
        ++openSessions;
        return 0;
    }

    // What OpenSession answers.
    int32_t openResult = 0;
    // The answers of the page setup and print dialogs, in order.
    std::deque<int32_t> pageSetupAnswers;
    std::deque<int32_t> printAnswers;
    // What the document and page steps answer.
    int32_t beginDocumentResult = 0;
    int32_t beginPageResult = 0;
    int32_t drawResult = 0;
    PrintPageSize pageSize{612, 792};

    // Every call by name, the print dialog's as "PrintDialog <document name>", a
    // session's end as "CloseSession".
    std::vector<std::string> calls;
    std::vector<Drawn> drawn;
    // Sessions made and not yet ended.
    int32_t openSessions = 0;

private:
    class Session final : public PrintSession {
    public:
        explicit Session(FakePrint& print) : print_(print) {}
        ~Session() override {
            print_.calls.push_back("CloseSession");
            --print_.openSessions;
        }
        int32_t PageSetupDialog() override { return Answer("PageSetupDialog", print_.pageSetupAnswers); }
        int32_t PrintDialog(const std::string& documentName) override {
            return Answer("PrintDialog " + documentName, print_.printAnswers);
        }
        PrintPageSize PageSize() override {
            print_.calls.push_back("PageSize");
            return print_.pageSize;
        }
        int32_t BeginDocument() override { return Step("BeginDocument", print_.beginDocumentResult); }
        int32_t BeginPage() override { return Step("BeginPage", print_.beginPageResult); }
        int32_t DrawImage(const PrintImage& image, const PrintRect& where) override {
            print_.calls.push_back("DrawImage");
            if (print_.drawResult != 0) return print_.drawResult;
            Drawn record{where, image.width, image.height, {}};
            for (int32_t y = 0; y < image.height; ++y)
                for (int32_t x = 0; x < image.width; ++x) record.pixels.push_back(image.pixels[y * image.rowWords + x]);
            print_.drawn.push_back(std::move(record));
            return 0;
        }
        int32_t EndPage() override { return Step("EndPage", 0); }
        int32_t EndDocument() override { return Step("EndDocument", 0); }

    private:
        int32_t Answer(const std::string& call, std::deque<int32_t>& answers) {
            print_.calls.push_back(call);
            if (answers.empty()) return 2;
            const int32_t answer = answers.front();
            answers.pop_front();
            return answer;
        }
        int32_t Step(const char* call, int32_t result) {
            print_.calls.push_back(call);
            return result;
        }
        FakePrint& print_;
    };

    Print* previous_;
};

}  // namespace host
