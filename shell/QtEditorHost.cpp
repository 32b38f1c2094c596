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
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "chromekit/ChromeZoom.h"
#include "shell/RecentDocuments.h"
#include "widgets/GlassPanel.h"
#include "widgets/PillButton.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

namespace orv {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::filesystem::path pathOf(const QString& s) { return std::filesystem::path(s.toStdString()); }

// Where panels open: the last folder chosen in this run, else the home folder.
QString& lastFolder() {
    static QString folder = QDir::homePath();
    return folder;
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

void QtEditorHost::showAlert(const AlertInfo& alert) {
    QMessageBox box(window_);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(q(alert.title));
    box.setText(q(alert.title));
    box.setInformativeText(q(alert.message));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

std::optional<int> QtEditorHost::ask(const Question& question) {
    QMessageBox box(window_);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(TAVOKitHost::appName());
    box.setText(q(question.title));
    box.setInformativeText(q(question.detail));
    std::vector<QAbstractButton*> buttons;
    for (std::size_t i = 0; i < question.buttons.size(); ++i) {
        const QString title = q(question.buttons[i]);
        const auto role = i == 0 ? QMessageBox::AcceptRole
                          : title == QLatin1String("Cancel") ? QMessageBox::RejectRole
                                                             : QMessageBox::DestructiveRole;
        QPushButton* b = box.addButton(title, role);
        if (i == 0) box.setDefaultButton(b);
        if (role == QMessageBox::RejectRole) box.setEscapeButton(b);
        buttons.push_back(b);
    }
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<std::string> QtEditorHost::askForText(const TextQuestion& question) {
    QDialog dialog(window_);
    dialog.setWindowTitle(q(question.message));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    followLayoutPoints(content, column, 10, {});
    column->addWidget(new ThemedLabel(q(question.message), {13, QFont::Bold, tapaint::TextStyle::Design::standard, 0},
                                      ThemeRole::text));
    auto* field = new QLineEdit(q(question.text));
    setFixedPoints(field, question.fieldWidthPt, 24);
    followChromeZoom(field, [field](double z) { field->setFont(tapaint::TextStyle{13}.fontAt(z)); });
    field->selectAll();
    column->addWidget(field);
    auto* row = new QHBoxLayout;
    followLayoutPoints(content, row, 8, {});
    row->addStretch(1);
    // The confirming button sits last, on the right, as dialogs on this desktop have it.
    for (std::size_t i = question.buttons.size(); i-- > 0;) {
        const bool confirms = i == 0;
        row->addWidget(new PillButton(q(question.buttons[i]), QString(), confirms, QString(),
                                      [&dialog, confirms] { confirms ? dialog.accept() : dialog.reject(); }));
    }
    column->addLayout(row);
    QObject::connect(field, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    auto* fill = new QVBoxLayout(&dialog);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(new GlassPanel(12, 14, content));
    if (window_) setChromeZoom(&dialog, chromeZoom(window_));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text().toStdString();
}

std::vector<std::filesystem::path> QtEditorHost::runOpenPanel(const OpenPanelRequest& request) {
    QFileDialog dialog(window_, q(request.message), lastFolder());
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
