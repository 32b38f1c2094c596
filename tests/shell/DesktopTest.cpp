// Desktop integration: the .desktop entry and MIME type, the recent
// documents file, the real host's file-type filters, and its dialogs: in the
// current theme, and the import panel taking every media file typed into it.
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QSettings>
#include <QTimeZone>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>

#include <algorithm>
#include <fstream>
#include <functional>

#include "QtPrinters.h"
#include "chromekit/ChromeFocus.h"
#include "tests/FocusRingPixels.h"
#include "shell/QtEditorHost.h"
#include "shell/RecentDocuments.h"
#include "tests/shell/ShellTestSupport.h"
#include "engine/AudioCache.h"
#include "engine/LUT.h"
#include "tools/media/Synthetic.h"
#include "widgets/PillButton.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

namespace orv {
namespace {

// Joins a file name to ORV_SHELL_DESKTOP_DIR, a folder string the build supplies as a macro, where
// the desktop files live.
QString sourceFile(const char* name) { return QStringLiteral(ORV_SHELL_DESKTOP_DIR "/") + QLatin1String(name); }

TEST(DesktopEntry, OpensFilesAndClaimsTheProjectType) {
    QSettings entry(sourceFile("orvanel.desktop"), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value("Type").toString(), QStringLiteral("Application"));
    EXPECT_EQ(entry.value("Name").toString(), QStringLiteral("TAVO Orvanel"));
    // "%F" has the desktop pass every selected file as a separate local path.
    EXPECT_EQ(entry.value("Exec").toString(), QStringLiteral("orvanel %F"));
    EXPECT_EQ(entry.value("Icon").toString(), QStringLiteral("orvanel"));
    const QString mimeTypes = entry.value("MimeType").toString();
    // The entry must list the MIME type RecentDocuments writes, which the XML below defines with
    // the *.orvanel glob.
    EXPECT_TRUE(mimeTypes.contains(QLatin1String(RecentDocuments::mimeType))) << mimeTypes.toStdString();

    QFile mime(sourceFile("orvanel-mime.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&mime));
    // Only the first mime-type element is checked.
    const QDomElement type = doc.documentElement().firstChildElement("mime-type");
    EXPECT_EQ(type.attribute("type"), QLatin1String(RecentDocuments::mimeType));
    EXPECT_EQ(type.firstChildElement("glob").attribute("pattern"), QStringLiteral("*.orvanel"));

    QFile icon(sourceFile("orvanel.svg"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    QDomDocument svg;
    EXPECT_TRUE(svg.setContent(&icon));
    EXPECT_EQ(svg.documentElement().tagName(), QStringLiteral("svg"));
}

// Returns the first bookmark whose href equals `href` exactly, or a null element when none does;
// text that fails to parse leaves an empty document, so the loop never runs.
QDomElement bookmarkOf(const QByteArray& text, const QString& href) {
    QDomDocument doc;
    doc.setContent(text);
    for (QDomElement b = doc.documentElement().firstChildElement("bookmark"); !b.isNull();
         b = b.nextSiblingElement("bookmark"))
        if (b.attribute("href") == href) return b;
    return {};
}

TEST(RecentDocuments, NotesAFileAndKeepsEveryOtherBookmark) {
    const QDateTime first(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    // With no existing file text, noted builds a new bookmark file holding just this document.
    const auto made = RecentDocuments::noted({}, "/home/me/Harbour Film.orvanel", first, "TAVO Orvanel", "'orvanel %u'");
    ASSERT_TRUE(made);
    // The space in the path is percent-encoded in the href.
    const QString href = QStringLiteral("file:///home/me/Harbour%20Film.orvanel");
    QDomElement b = bookmarkOf(*made, href);
    ASSERT_FALSE(b.isNull());
    // The time is written in UTC with milliseconds.
    EXPECT_EQ(b.attribute("added"), QStringLiteral("2026-03-01T09:00:00.000Z"));
    const QDomElement meta = b.firstChildElement("info").firstChildElement("metadata");
    EXPECT_EQ(meta.firstChildElement("mime:mime-type").attribute("type"), QStringLiteral("application/x-orvanel"));
    QDomElement app = meta.firstChildElement("bookmark:applications").firstChildElement("bookmark:application");
    EXPECT_EQ(app.attribute("name"), QStringLiteral("TAVO Orvanel"));
    EXPECT_EQ(app.attribute("count"), QStringLiteral("1"));

    // Someone else's bookmark stays; ours is refreshed, not repeated.
    QByteArray shared = *made;
    // Adds a foreign bookmark before the closing tag, to check that noting ours again leaves it in
    // place.
    shared.replace("</xbel>", "<bookmark href=\"file:///home/me/notes.txt\" added=\"x\"/></xbel>");
    const auto again = RecentDocuments::noted(shared, "/home/me/Harbour Film.orvanel", first.addDays(1),
                                              "TAVO Orvanel", "'orvanel %u'");
    ASSERT_TRUE(again);
    EXPECT_FALSE(bookmarkOf(*again, "file:///home/me/notes.txt").isNull());
    // Still two bookmarks: ours is updated in place, not added again.
    EXPECT_EQ(again->count("<bookmark "), 2);
    b = bookmarkOf(*again, href);
    // The added time stays from the first note; the new time goes to visited, and the application
    // count rises to 2.
    EXPECT_EQ(b.attribute("added"), QStringLiteral("2026-03-01T09:00:00.000Z"));
    EXPECT_EQ(b.attribute("visited"), QStringLiteral("2026-03-02T09:00:00.000Z"));
    app = b.firstChildElement("info").firstChildElement("metadata").firstChildElement("bookmark:applications")
              .firstChildElement("bookmark:application");
    EXPECT_EQ(app.attribute("count"), QStringLiteral("2"));

    // A file that is not a bookmark file is left alone.
    EXPECT_FALSE(RecentDocuments::noted("not xml <", "/a.orvanel", first, "TAVO Orvanel", "orvanel"));
    EXPECT_FALSE(RecentDocuments::noted("<html/>", "/a.orvanel", first, "TAVO Orvanel", "orvanel"));
}

TEST(EditorHostPanels, FileTypesBecomeFiltersAndSavedNamesGetTheirExtension) {
    const std::vector<FileTypes> project{{"TAVO Orvanel project", {"orvanel"}}};
    const std::vector<FileTypes> media{{"Movies", {"mov", "mp4"}}, {"Anything", {}}};
    // Each type becomes "Description (*.ext …)", and a type with no extensions becomes "(*)".
    EXPECT_EQ(QtEditorHost::nameFilters(project), QStringList{"TAVO Orvanel project (*.orvanel)"});
    EXPECT_EQ(QtEditorHost::nameFilters(media), (QStringList{"Movies (*.mov *.mp4)", "Anything (*)"}));
    // withExtension appends the type's extension unless the name already ends in it, compared
    // without case; "Film.v2" keeps ".v2" and gains ".orvanel", and with no types the name is left
    // as it is.
    EXPECT_EQ(QtEditorHost::withExtension("/tmp/Film", project), std::filesystem::path("/tmp/Film.orvanel"));
    EXPECT_EQ(QtEditorHost::withExtension("/tmp/Film.ORVANEL", project), std::filesystem::path("/tmp/Film.ORVANEL"));
    EXPECT_EQ(QtEditorHost::withExtension("/tmp/Film.v2", project), std::filesystem::path("/tmp/Film.v2.orvanel"));
    EXPECT_EQ(QtEditorHost::withExtension("/tmp/clip", {}), std::filesystem::path("/tmp/clip"));
}

// Uses the shell fixture, so a running application and event loop are there for real dialogs.
class QtHostDialogs : public shelltest::ShellTest {};

// Runs `answer` on the modal dialog once it shows.
void whenModal(std::function<void(QWidget*)> answer) {
    // Posts a check to the event loop, where the dialog's own modal loop runs it; if no modal
    // widget is active yet, it posts itself again rather than recursing on the stack. It must be
    // queued before the blocking call that opens the dialog.
    QTimer::singleShot(0, [answer = std::move(answer)]() mutable {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return whenModal(std::move(answer));
        answer(dialog);
    });
}

// Answers the modal text question once it shows: types `typed`, then clicks
// the button titled `button` (none: closes the dialog with Escape).
void answerTextQuestion(QString typed, std::optional<QString> button, QStringList* buttonsSeen) {
    whenModal([=](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        // Records the field's prefilled text first, then the title of each button looked at before
        // the click.
        buttonsSeen->append(field->text());
        field->setText(typed);
        for (PillButton* b : dialog->findChildren<PillButton*>()) {
            buttonsSeen->append(b->title());
            // Stops at the first button titled `button`; if none matches, or none was given,
            // Escape closes the dialog.
            if (button && b->title() == *button) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        QTest::keyClick(field, Qt::Key_Escape);
    });
}

TEST_F(QtHostDialogs, TextQuestionGivesTheTypedTextOnlyAfterTheFirstButton) {
    QtEditorHost host;
    const TextQuestion question{"Rename sequence", "Main", 260, {"Rename", "Cancel"}};
    QStringList seen;
    answerTextQuestion(QStringLiteral(" Cut 2 "), QStringLiteral("Rename"), &seen);
    EXPECT_EQ(host.askForText(question), std::optional<std::string>(" Cut 2 "));  // as typed, not trimmed
    // The field opened with the question's default text.
    EXPECT_EQ(seen.first(), QStringLiteral("Main"));
    EXPECT_TRUE(seen.contains(QStringLiteral("Cancel")));

    seen.clear();
    answerTextQuestion(QStringLiteral("Other"), QStringLiteral("Cancel"), &seen);
    // Any button other than the first, or Escape, yields no text.
    EXPECT_EQ(host.askForText(question), std::nullopt);
    seen.clear();
    answerTextQuestion(QStringLiteral("Other"), std::nullopt, &seen);
    EXPECT_EQ(host.askForText(question), std::nullopt);
}

// A keyboard user answering a question: Return and Space choose the
// confirming button from the start; Tab moves to another button, which then
// shows its ring in the accent, and Return chooses that one.
TEST_F(QtHostDialogs, KeysChooseTheConfirmingButtonOrTheOneTabReached) {
    QtEditorHost host;
    // ask returns the index of the chosen button in this list, so 0 is "Save".
    const Question question{"Save changes?", "Your edits are not saved.", {"Save", "Cancel", "Don't Save"}};
    // Closes the dialog once the answer is over, whatever happened in it, so
    // a failure never leaves the test waiting.
    struct CloseAfter {
        // The destructor also runs when an ASSERT returns early from the answering lambda, and the
        // reject it posts acts only if the dialog is still open.
        QWidget* dialog;
        ~CloseAfter() {
            QTimer::singleShot(0, dialog, [d = dialog] {
                if (auto* open = qobject_cast<QDialog*>(d); open && open->isVisible()) open->reject();
            });
        }
    };
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        whenModal([key](QWidget* dialog) {
            const CloseAfter close{dialog};
            dialog->activateWindow();
            // Waiting for activation makes focusWidget the dialog's focused button and not some
            // other window's widget.
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            QTest::keyClick(QApplication::focusWidget(), key);
        });
        // Either key picks index 0 while focus is still on the first button.
        EXPECT_EQ(host.ask(question), std::optional<int>(0)) << key;
    }

    QString chosen;
    whenModal([&chosen](QWidget* dialog) {
        const CloseAfter close{dialog};
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        QApplication::processEvents();
        // Snapshot taken before Tab, so the ring's pixels can be compared afterwards.
        const QImage before = dialog->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* reached = qobject_cast<PillButton*>(QApplication::focusWidget());
        ASSERT_TRUE(reached);
        EXPECT_NE(reached->title(), QStringLiteral("Save"));
        EXPECT_TRUE(ChromeFocus::showsRing(reached));
        QApplication::processEvents();
        const QImage after = dialog->grab().toImage();
        // The reached button's rectangle in dialog coordinates, grown by 7 pixels on each side so
        // that a ring drawn around the button falls inside it.
        const QRect area = QRect(reached->mapTo(dialog, QPoint(0, 0)), reached->size()).adjusted(-7, -7, 7, 7);
        // More than 40 pixels inside that area must have turned to the accent colour, and no pixel
        // outside it may change.
        EXPECT_GT(testing::accentPixelsGained(before, after, TAVOKitHost::theme().accent, area), 40);
        EXPECT_EQ(testing::changedOutside(before, after, area), 0);
        const QString gallery = qEnvironmentVariable("ORV_SHELL_GALLERY");
        // Saved only when ORV_SHELL_GALLERY names a folder.
        if (!gallery.isEmpty()) after.save(gallery + QStringLiteral("/question-focus.png"));
        chosen = reached->title();
        QTest::keyClick(reached, Qt::Key_Return);
    });
    const std::optional<int> answer = host.ask(question);
    ASSERT_TRUE(answer);
    // The answered index must name the button that Tab reached and Return chose.
    EXPECT_EQ(QString::fromStdString(question.buttons[static_cast<std::size_t>(*answer)]), chosen);
}

// Every dialog the host shows wears the current theme (its window colour,
// not the stock dark grey or a desktop's light one) and the interface font;
// an alert is wide enough that a one-line message stays on one line (a LUT
// error was wrapped onto three). Kept for viewing under ORV_SHELL_GALLERY.
TEST_F(QtHostDialogs, DialogsWearTheCurrentThemeAndTheInterfaceFont) {
    const QString gallery = qEnvironmentVariable("ORV_SHELL_GALLERY");
    // For each theme in turn, the setting is changed before a new host is made, so every dialog
    // below is built under that theme.
    for (const char* themeID : {"rose-gold", "brushed-gray"}) {
        TAVOSettings::shared().setThemeID(QString::fromLatin1(themeID));
        const TAKitTheme theme = TAVOKitHost::theme();
        // The interface font family, taken from a 12-point rounded text style and compared by
        // family only.
        const QString family = tapaint::TextStyle{12, QFont::Normal, tapaint::TextStyle::Design::rounded, 0}.font().family();
        QtEditorHost host;
        QStringList looked;
        // Queues an inspection of the next modal dialog: the window colour must be the theme's
        // background, the font the interface family, and a file panel must use Qt's own widgets,
        // not a native dialog; `close` then answers it.
        const auto look = [&](const char* kind, std::function<void(QWidget*)> close) {
            whenModal([=, &looked](QWidget* dialog) {
                looked << QString::fromLatin1(kind);
                EXPECT_EQ(dialog->palette().color(QPalette::Window), theme.bg) << kind << " in " << themeID;
                EXPECT_EQ(dialog->font().family(), family) << kind;
                if (auto* panel = qobject_cast<QFileDialog*>(dialog))
                    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog)) << kind;
                QApplication::processEvents();
                if (!gallery.isEmpty())
                    dialog->grab().save(gallery + QStringLiteral("/dialog-%1-%2.png").arg(kind, themeID));
                close(dialog);
                // Closed whatever `close` found, so a failing look never leaves the test waiting.
                QTimer::singleShot(0, dialog, [dialog] {
                    if (auto* d = qobject_cast<QDialog*>(dialog); d && d->isVisible()) d->reject();
                });
            });
        };
        const auto escape = [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };

        // The LUT parser's "not a cube" error text serves as the one-line message.
        const QString lutError = QString::fromUtf8(LUT::ParseError::notCube().what());
        look("alert", [lutError](QWidget* dialog) {
            ThemedLabel* message = dialog->findChild<ThemedLabel*>(QStringLiteral("message"));
            ASSERT_TRUE(message);
            EXPECT_EQ(message->text(), lutError);
            const ThemedLabel oneLine(lutError, message->textStyle(), ThemeRole::text);
            // A label with the same text and style gives the one-line height; a wrapped message
            // would be taller than its size hint.
            EXPECT_EQ(message->height(), oneLine.sizeHint().height()) << "the message wrapped";
            for (PillButton* b : dialog->findChildren<PillButton*>())
                if (b->title() == QStringLiteral("OK")) QTest::mouseClick(b, Qt::LeftButton);
        });
        // Blocks until the queued look clicks OK.
        host.showAlert(AlertInfo::make("Could not load the LUT", lutError.toStdString()));

        look("question", escape);
        EXPECT_EQ(host.ask(Question{"Save changes?", "Your edits are not saved.", {"Save", "Cancel", "Don't Save"}}),
                  std::optional<int>(1));  // Escape answers "Cancel"
        look("text", escape);
        EXPECT_EQ(host.askForText(TextQuestion{"Rename sequence", "Main", 260, {"Rename", "Cancel"}}), std::nullopt);
        look("open", escape);
        // Escaping the open panel gives no paths, and escaping the save panel gives no path.
        EXPECT_TRUE(host.runOpenPanel(OpenPanelRequest{"Choose", {{"Movies", {"mov"}}}, true}).empty());
        look("save", escape);
        EXPECT_EQ(host.runSavePanel(SavePanelRequest{{{"Movie", {"mp4"}}}, "Film.mp4"}), std::nullopt);
        // Each of the five dialogs was looked at once, in the order shown.
        EXPECT_EQ(looked, (QStringList{"alert", "question", "text", "open", "save"}));
    }
}

// The import panel as a user meets it: on its first file types, four names
// typed into its field (two movies, a sound, a picture) and Return. Files the
// panel's filter hides are dropped from a typed selection, so the first types
// must be every kind the importer takes: all four arrive in the bin.
TEST_F(QtHostDialogs, EveryMediaFileTypedIntoTheImportPanelIsImported) {
    // The media go in the fixture's temporary folder.
    const std::filesystem::path media = std::filesystem::path(folder.filePath(QStringLiteral("Media")).toStdString());
    std::filesystem::create_directories(media);
    Synthetic::VideoSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.frames = 6;
    Synthetic::movie(spec, media / "clip.mp4", false);
    Synthetic::movie(spec, media / "take.mov", false);
    // wavData gives no data when it fails, hence the assert before writing.
    const auto wav = AudioCache::wavData(Synthetic::sound(spec), 48000);
    ASSERT_TRUE(wav);
    std::ofstream(media / "tone.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav->data()),
                                                               static_cast<std::streamsize>(wav->size()));
    QImage still(32, 24, QImage::Format_RGB32);
    still.fill(Qt::gray);
    ASSERT_TRUE(still.save(QString::fromStdString((media / "still.png").string())));

    // With realHost set before make(), the model's panels come from QtEditorHost, so importPanel
    // shows a real file dialog.
    realHost = std::make_shared<QtEditorHost>();
    make();
    whenModal([&](QWidget* dialog) {
        auto* panel = qobject_cast<QFileDialog*>(dialog);
        ASSERT_TRUE(panel);
        auto* listing = panel->findChild<QFileSystemModel*>();
        ASSERT_TRUE(listing);
        bool loaded = false;
        // Waits until the panel's listing of the media folder has loaded, for at most 10 seconds,
        // handling events in steps of 20 ms.
        QObject::connect(listing, &QFileSystemModel::directoryLoaded, panel, [&loaded] { loaded = true; });
        panel->setDirectory(QString::fromStdString(media.string()));
        QDeadlineTimer guard(10000);
        while (!loaded && !guard.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
        QLineEdit* name = nullptr;
        // Keeps the last visible line edit, which serves as the panel's file name field.
        for (QLineEdit* field : panel->findChildren<QLineEdit*>())
            if (field->isVisible()) name = field;
        ASSERT_TRUE(name);
        // The whole text at once: typed key by key, the field's completion list would take some keys.
        name->setText(QStringLiteral("\"clip.mp4\" \"take.mov\" \"tone.wav\" \"still.png\""));
        QApplication::processEvents();
        QTest::keyClick(name, Qt::Key_Return);
    });
    // Blocks until the queued answer presses Return in the panel.
    model->importPanel();
    while (jobQueue->size() > 0 || scheduler->runPosted() > 0) jobQueue->runAll();
    std::vector<std::string> names;
    for (const MediaItem& item : model->project().media) names.push_back(item.name);
    std::sort(names.begin(), names.end());
    // Items are named without their extension, and sorting makes the check ignore import order.
    EXPECT_EQ(names, (std::vector<std::string>{"clip", "still", "take", "tone"}));
    // No file was refused with an alert.
    EXPECT_FALSE(model->alert());
}

}  // namespace
}  // namespace orv
