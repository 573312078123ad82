#pragma once
#include <deque>
#include <string>
#include <vector>

#include "framework/host/dialogs.h"

namespace host {

// Plays the user of the file dialogs from a script: each dialog takes the next step
// (none left: the user cancels) and records what it was asked. Installs itself for its
// lifetime and then puts back the backend it replaced.
class FakeDialogs final : public Dialogs {
public:
    struct Step {
        DialogAnswer answer = DialogAnswer::kChosen;
        // Open: the chosen file. Save and choose-folder: the chosen folder.
        std::string path;
        // Save: what the user types over the proposed name before anything else; empty
        // keeps the proposed name.
        std::string typed;
        // Save: the popup items the user picks, in order.
        std::vector<int32_t> picks;
        // Open: the paths the dialog would list; each goes through the request's filter.
        std::vector<std::string> listed;
    };

    FakeDialogs() : previous_(SetDialogs(this)) {}
    ~FakeDialogs() override { SetDialogs(previous_); }
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    DialogAnswer Open(const OpenDialogRequest& request, std::string& path) override {
        opens.push_back(request);
        const Step step = Next();
        shown.clear();
        for (const std::string& file : step.listed) {
            if (!request.showFile || request.showFile(file)) shown.push_back(file);
        }
        if (step.answer == DialogAnswer::kChosen) path = step.path;
        return step.answer;
    }

    DialogAnswer Save(const SaveDialogRequest& request, std::string& folder, std::string& name) override {
        saves.push_back(request);
        const Step step = Next();
        std::string field = step.typed.empty() ? request.name : step.typed;
        names.clear();
        for (int32_t pick : step.picks) {
            if (request.typeChanged) field = request.typeChanged(pick, field);
            names.push_back(field);
        }
        if (step.answer != DialogAnswer::kChosen) return step.answer;
        folder = step.path;
        name = field;
        return step.answer;
    }

    DialogAnswer ChooseFolder(const std::string& startFolder, std::string& folder) override {
        folderStarts.push_back(startFolder);
        const Step step = Next();
        if (step.answer == DialogAnswer::kChosen) folder = step.path;
        return step.answer;
    }

    std::deque<Step> script;
    std::vector<OpenDialogRequest> opens;
    std::vector<SaveDialogRequest> saves;
    std::vector<std::string> folderStarts;
    // The last open dialog's listed files that its filter let through.
    std::vector<std::string> shown;
    // The last save dialog's name after each popup pick.
    std::vector<std::string> names;

private:
    Step Next() {
        if (script.empty()) return Step{DialogAnswer::kCancelled, {}, {}, {}, {}};
        Step step = script.front();
        script.pop_front();
        return step;
    }

    Dialogs* previous_;
};

}  // namespace host
