#pragma once
// The editor controller's host in the application: alerts, questions and
// text questions as dialogs of the current theme (a glass panel on the
// theme's background, the interface font, as wide as the message needs up
// to a limit), Qt's own file dialogs in the theme's palette for the open and
// save panels (with the requested file types), the system beep, the
// freedesktop file manager to reveal a file, the browser for the website and
// the desktop's recent documents. Texts from files or the user are shown as
// plain text. Main thread only.
#include <QPointer>
#include <QWidget>
#include <QStringList>

#include "editor/EditorHost.h"

class QWidget;

namespace orv {

class QtEditorHost final : public EditorHost {
public:
    // Dialogs are centred over `window` when it is set (the main window).
    void setWindow(QWidget* window) { window_ = window; }

    void showAlert(const AlertInfo& alert) override;
    std::optional<int> ask(const Question& question) override;
    std::optional<std::string> askForText(const TextQuestion& question) override;
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) override;
    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) override;
    void beep() override;
    void revealInFileManager(const std::filesystem::path& file) override;
    void openWebAddress(const std::string& address) override;
    void noteRecentDocument(const std::filesystem::path& file) override;

    // "TAVO Orvanel project (*.orvanel)" and the like; none: every file.
    static QStringList nameFilters(const std::vector<FileTypes>& types);
    // `chosen` with the first extension of `types` added when it ends in none of them.
    static std::filesystem::path withExtension(const std::filesystem::path& chosen, const std::vector<FileTypes>& types);

    // How wide a dialog's title and message are laid out, in points: the
    // widest of the title and the message's lines, so a line is never
    // wrapped that fits, within these limits (longer lines wrap).
    static constexpr double minTextWidthPt = 260;
    static constexpr double maxTextWidthPt = 560;
    static double textWidthPt(const QString& title, const QString& message);

private:
    // A themed dialog with the title, the message and the buttons; the index
    // of the button chosen; Escape gives "Cancel" when there is one, else none.
    std::optional<int> showMessage(const QString& windowTitle, const QString& title, const QString& message,
                                   const std::vector<std::string>& buttons);
    QPointer<QWidget> window_;
};

// Shows `file` selected in the file manager: the freedesktop FileManager1
// ShowItems call on the session bus, else the folder that holds it.
void revealFile(const std::filesystem::path& file);

}  // namespace orv
