#pragma once
// A scripted host for tests of the editor controller: questions and panels
// take their answers from queues the test fills (an empty queue cancels), and
// every call is recorded so that tests can check what the user would have seen.
// Thread: main thread, like the controller.
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorHost.h"

namespace orv::testing {

class FakeEditorHost final : public EditorHost {
public:
    // Scripted answers, taken front first.
    std::deque<std::optional<int>> questionAnswers;  // button index; none closes the question
    std::deque<std::vector<std::filesystem::path>> openPanelAnswers;  // empty: cancelled
    std::deque<std::optional<std::filesystem::path>> savePanelAnswers;  // none: cancelled
    std::deque<std::optional<std::string>> textAnswers;  // none: cancelled

    // What the controller asked for.
    std::vector<AlertInfo> alertsShown;
    std::vector<Question> questions;
    std::vector<TextQuestion> textQuestions;
    std::vector<OpenPanelRequest> openPanels;
    std::vector<SavePanelRequest> savePanels;
    int beeps = 0;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::string> webAddresses;
    std::vector<std::filesystem::path> recentDocuments;

    void showAlert(const AlertInfo& alert) override { alertsShown.push_back(alert); }
    std::optional<int> ask(const Question& question) override {
        questions.push_back(question);
        return take(questionAnswers, std::optional<int>());
    }
    std::optional<std::string> askForText(const TextQuestion& question) override {
        textQuestions.push_back(question);
        return take(textAnswers, std::optional<std::string>());
    }
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) override {
        openPanels.push_back(request);
        return take(openPanelAnswers, std::vector<std::filesystem::path>());
    }
    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) override {
        savePanels.push_back(request);
        return take(savePanelAnswers, std::optional<std::filesystem::path>());
    }
    void beep() override { ++beeps; }
    void revealInFileManager(const std::filesystem::path& file) override { revealed.push_back(file); }
    void openWebAddress(const std::string& address) override { webAddresses.push_back(address); }
    void noteRecentDocument(const std::filesystem::path& file) override { recentDocuments.push_back(file); }

private:
    template <class T>
    static T take(std::deque<T>& answers, T cancelled) {
        if (answers.empty()) return cancelled;
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

}  // namespace orv::testing
