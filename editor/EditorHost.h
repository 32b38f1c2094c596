#pragma once
// Everything the editor controller asks of the user or of the desktop: alerts,
// questions, open and save panels, the beep, revealing a file in the file
// manager, opening a web address and the desktop's recent documents. The
// application implements it with real dialogs; tests give a scripted fake;
// HeadlessHost answers every question with "cancel" and does nothing.
//
// Thread: main thread only. Panels and questions are modal: they return the
// user's answer.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorTypes.h"

namespace orv {

// A set of file types a panel accepts: a description ("TAVO Orvanel project")
// and lower-case extensions without the dot ("orvanel"). No extensions: any file.
struct FileTypes {
    std::string description;
    std::vector<std::string> extensions;
    friend bool operator==(const FileTypes&, const FileTypes&) = default;
};

// An open panel: files (one or several) or one folder.
struct OpenPanelRequest {
    std::string message;              // shown in the panel; empty for none
    std::vector<FileTypes> fileTypes;  // empty: every file; ignored when choosing folders
    bool multipleSelection = false;
    bool choosesFolders = false;    // folders only, no files
    bool canCreateFolders = false;  // with choosesFolders
    friend bool operator==(const OpenPanelRequest&, const OpenPanelRequest&) = default;
};

// A save panel proposing a file name.
struct SavePanelRequest {
    std::vector<FileTypes> fileTypes;
    std::string proposedName;  // "Untitled Project.orvanel"
    friend bool operator==(const SavePanelRequest&, const SavePanelRequest&) = default;
};

// A modal question with its buttons in order ("Save", "Cancel", "Don't Save").
struct Question {
    std::string title;
    std::string detail;
    std::vector<std::string> buttons;
    friend bool operator==(const Question&, const Question&) = default;
};

// A modal alert with a one-line text field: the message, the field's starting
// text and width, and the buttons in order (the first confirms, the last cancels).
struct TextQuestion {
    std::string message;  // "Rename sequence"
    std::string text;
    double fieldWidthPt = 260;
    std::vector<std::string> buttons;  // "Rename", "Cancel"
    friend bool operator==(const TextQuestion&, const TextQuestion&) = default;
};

class EditorHost {
public:
    virtual ~EditorHost() = default;

    // Shows an alert with its title, its message and one "OK" button; returns
    // when closed. The main view calls it for the controller's `alert`.
    virtual void showAlert(const AlertInfo& alert) = 0;
    // Asks the question; the index of the chosen button, or none when the
    // question was closed without one.
    virtual std::optional<int> ask(const Question& question) = 0;
    // Asks for a text: what the field holds when the first button was chosen,
    // as typed; none after any other button or when closed.
    virtual std::optional<std::string> askForText(const TextQuestion& question) = 0;
    // The chosen files or folder; empty when cancelled.
    virtual std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) = 0;
    // The chosen destination; none when cancelled.
    virtual std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) = 0;

    // The system's alert sound (an undo with nothing to undo).
    virtual void beep() = 0;
    // Shows the file selected in the file manager.
    virtual void revealInFileManager(const std::filesystem::path& file) = 0;
    // Opens a web address in the user's browser.
    virtual void openWebAddress(const std::string& address) = 0;
    // Adds a project file to the desktop's recent documents.
    virtual void noteRecentDocument(const std::filesystem::path& file) = 0;
};

// A host without a user: alerts vanish, questions and panels are cancelled,
// desktop calls do nothing. For controllers made without an application.
class HeadlessHost final : public EditorHost {
public:
    void showAlert(const AlertInfo&) override {}
    std::optional<int> ask(const Question&) override { return std::nullopt; }
    std::optional<std::string> askForText(const TextQuestion&) override { return std::nullopt; }
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest&) override { return {}; }
    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest&) override { return std::nullopt; }
    void beep() override {}
    void revealInFileManager(const std::filesystem::path&) override {}
    void openWebAddress(const std::string&) override {}
    void noteRecentDocument(const std::filesystem::path&) override {}
};

}  // namespace orv
