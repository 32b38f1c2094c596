#include "shell/QtEditorHost.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QShortcut>
#include <QUrl>

#include "chromekit/ChromeZoom.h"
#include "shell/RecentDocuments.h"
#include "shell/ShellLog.h"
#include "widgets/GlassPanel.h"
#include "widgets/PillButton.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeRoot.h"
#include "widgets/ThemedLabel.h"

#include <algorithm>

namespace orv {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A chosen file as the system names it: the local 8-bit encoding, not UTF-8
// text (a file name need not be UTF-8).
std::filesystem::path pathOf(const QString& s) { return std::filesystem::path(QFile::encodeName(s).toStdString()); }

// Where panels open: the last folder chosen in this run, else the home folder.
QString& lastFolder() {
    static QString folder = QDir::homePath();
    return folder;
}

using tapaint::TextStyle;

TextStyle titleStyle() { return {13, QFont::Bold, TextStyle::Design::rounded, 0}; }
TextStyle messageStyle() { return {12, QFont::Normal, TextStyle::Design::rounded, 0}; }
TextStyle fieldStyle() { return {13, QFont::Normal, TextStyle::Design::standard, 0}; }

double zoomOf(const QWidget* window) { return window ? chromeZoom(window) : 1.0; }

// The dialog in the current theme: its content in a glass panel on the
// theme's window background, the theme's palette and the interface font, at
// the main window's zoom, exactly as large as its content.
void dress(QDialog& dialog, QWidget* content, const QWidget* window) {
    dialog.setPalette(themePalette(TAVOKitHost::theme()));
    dialog.setFont(messageStyle().fontAt(zoomOf(window)));
    auto* fill = new QVBoxLayout(&dialog);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSizeConstraint(QLayout::SetFixedSize);
    auto* padded = new QWidget;
    auto* around = new QVBoxLayout(padded);
    followLayoutPoints(padded, around, 0, {10, 10, 10, 10});
    around->addWidget(new GlassPanel(14, 16, content));
    fill->addWidget(new TAVOThemeRoot(padded));
    setChromeZoom(&dialog, zoomOf(window));
}

// The title over the message, each as wide as the wider of them needs up to
// the dialog's greatest width, then wrapped.
void addTexts(QVBoxLayout* column, const QString& title, const QString& message) {
    const double width = QtEditorHost::textWidthPt(title, message);
    auto* heading = new ThemedLabel(title, titleStyle(), ThemeRole::text);
    heading->setWrapping(true);
    heading->setFixedWidthPt(width);
    column->addWidget(heading);
    if (message.isEmpty()) return;
    auto* body = new ThemedLabel(message, messageStyle(), ThemeRole::text);
    body->setObjectName(QStringLiteral("message"));
    body->setWrapping(true);
    body->setFixedWidthPt(width);
    column->addWidget(body);
}

// The buttons at the right, the confirming (first) one last and prominent, as
// dialogs on this desktop have them. A click closes the dialog with the
// button's index as its result. Returns the confirming button.
QWidget* addButtons(QDialog& dialog, QVBoxLayout* column, const std::vector<std::string>& titles) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    QWidget* confirming = nullptr;
    for (std::size_t i = titles.size(); i-- > 0;) {
        auto* button = new PillButton(q(titles[i]), QString(), i == 0, QString(),
                                      [&dialog, i] { dialog.done(static_cast<int>(i) + 1); });
        row->addWidget(button);
        confirming = button;
    }
    column->addLayout(row);
    return confirming;
}

// A file panel in the current theme: Qt's own panel (a desktop's panel would
// keep its own colours), the theme's palette and the interface font.
void dressPanel(QFileDialog& dialog, const QWidget* window) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setPalette(themePalette(TAVOKitHost::theme()));
    dialog.setFont(messageStyle().fontAt(zoomOf(window)));
}

}  // namespace

QStringList QtEditorHost::nameFilters(const std::vector<FileTypes>& types) {
    QStringList filters;
    for (const FileTypes& t : types) {
        QStringList globs;
        for (const std::string& e : t.extensions) globs << QStringLiteral("*.") + q(e);
        filters << (globs.isEmpty() ? q(t.description) + QStringLiteral(" (*)")
                                    : q(t.description) + QStringLiteral(" (") + globs.join(u' ') + u')');
    }
    return filters;
}

std::filesystem::path QtEditorHost::withExtension(const std::filesystem::path& chosen,
                                                  const std::vector<FileTypes>& types) {
    std::string ext = chosen.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (const FileTypes& t : types)
        for (const std::string& e : t.extensions)
            if (QString::compare(q(e), q(ext), Qt::CaseInsensitive) == 0) return chosen;
    for (const FileTypes& t : types)
        if (!t.extensions.empty()) return std::filesystem::path(chosen.string() + "." + t.extensions.front());
    return chosen;
}

double QtEditorHost::textWidthPt(const QString& title, const QString& message) {
    double widest = tapaint::textSize(title, titleStyle()).width();
    for (const QString& line : message.split(u'\n'))
        widest = std::max(widest, tapaint::textSize(line, messageStyle()).width());
    return std::clamp(std::ceil(widest) + 1, minTextWidthPt, maxTextWidthPt);
}

std::optional<int> QtEditorHost::showMessage(const QString& windowTitle, const QString& title, const QString& message,
                                             const std::vector<std::string>& buttons) {
    QDialog dialog(window_);
    dialog.setWindowTitle(windowTitle);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    followLayoutPoints(content, column, 8, {});
    addTexts(column, title, message);
    QWidget* confirming = addButtons(dialog, column, buttons);
    // Return and Enter choose the first button, as a dialog's default button
    // does; a button Tab reached takes them itself.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        QObject::connect(new QShortcut(QKeySequence(key), &dialog), &QShortcut::activated, &dialog,
                         [&dialog] { dialog.done(1); });
    dress(dialog, content, window_);
    // The keys start on the confirming button: Space and Return both choose
    // it, until Tab moves to another (which then shows its ring and takes them).
    if (confirming) confirming->setFocus();
    const int result = dialog.exec();
    if (result >= 1 && result <= static_cast<int>(buttons.size())) return result - 1;
    // Escape or the window's close: the "Cancel" button's answer when there is one.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == "Cancel") return static_cast<int>(i);
    return std::nullopt;
}

void QtEditorHost::showAlert(const AlertInfo& alert) {
    // Also in the log, so a report of what the user saw carries its text.
    qCInfo(lcShell).noquote() << "alert:" << q(alert.title) << "—" << q(alert.message);
    showMessage(q(alert.title), q(alert.title), q(alert.message), {"OK"});
}

std::optional<int> QtEditorHost::ask(const Question& question) {
    return showMessage(TAVOKitHost::appName(), q(question.title), q(question.detail), question.buttons);
}

std::optional<std::string> QtEditorHost::askForText(const TextQuestion& question) {
    QDialog dialog(window_);
    dialog.setWindowTitle(q(question.message));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    followLayoutPoints(content, column, 10, {});
    column->addWidget(new ThemedLabel(q(question.message), titleStyle(), ThemeRole::text));
    auto* field = new QLineEdit(q(question.text));
    setFixedPoints(field, question.fieldWidthPt, 24);
    followChromeZoom(field, [field](double z) { field->setFont(fieldStyle().fontAt(z)); });
    field->selectAll();
    column->addWidget(field);
    addButtons(dialog, column, question.buttons);
    QObject::connect(field, &QLineEdit::returnPressed, &dialog, [&dialog] { dialog.done(1); });
    dress(dialog, content, window_);
    if (dialog.exec() != 1) return std::nullopt;
    return field->text().toStdString();
}

std::vector<std::filesystem::path> QtEditorHost::runOpenPanel(const OpenPanelRequest& request) {
    QFileDialog dialog(window_, q(request.message), lastFolder());
    dressPanel(dialog, window_);
    if (request.choosesFolders) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    } else {
        dialog.setFileMode(request.multipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!request.fileTypes.empty()) dialog.setNameFilters(nameFilters(request.fileTypes));
    }
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return {};
    lastFolder() = dialog.directory().absolutePath();
    std::vector<std::filesystem::path> chosen;
    for (const QString& f : dialog.selectedFiles()) chosen.push_back(pathOf(f));
    if (!request.multipleSelection && chosen.size() > 1) chosen.resize(1);
    return chosen;
}

std::optional<std::filesystem::path> QtEditorHost::runSavePanel(const SavePanelRequest& request) {
    QFileDialog dialog(window_, QString(), lastFolder());
    dressPanel(dialog, window_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.fileTypes.empty()) dialog.setNameFilters(nameFilters(request.fileTypes));
    dialog.selectFile(q(request.proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    lastFolder() = dialog.directory().absolutePath();
    return withExtension(pathOf(dialog.selectedFiles().first()), request.fileTypes);
}

void QtEditorHost::beep() { QApplication::beep(); }

void QtEditorHost::revealInFileManager(const std::filesystem::path& file) { revealFile(file); }

void QtEditorHost::openWebAddress(const std::string& address) {
    const QUrl url(q(address));
    // Only web pages: the address is the maker's fixed one.
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) QDesktopServices::openUrl(url);
}

void QtEditorHost::noteRecentDocument(const std::filesystem::path& file) { RecentDocuments::note(file); }

void revealFile(const std::filesystem::path& file) {
    const QString path = QString::fromStdString(file.string());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace orv
