// Desktop integration: the .desktop entry and MIME type, the recent
// documents file, and the real host's file-type filters.
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QSettings>
#include <QTimeZone>

#include "QtPrinters.h"
#include "shell/QtEditorHost.h"
#include "shell/RecentDocuments.h"
#include "tests/shell/ShellTestSupport.h"
#include "widgets/PillButton.h"

namespace orv {
namespace {

QString sourceFile(const char* name) { return QStringLiteral(ORV_SHELL_DESKTOP_DIR "/") + QLatin1String(name); }

TEST(DesktopEntry, OpensFilesAndClaimsTheProjectType) {
    QSettings entry(sourceFile("orvanel.desktop"), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value("Type").toString(), QStringLiteral("Application"));
    EXPECT_EQ(entry.value("Name").toString(), QStringLiteral("TAVO Orvanel"));
    EXPECT_EQ(entry.value("Exec").toString(), QStringLiteral("orvanel %F"));
    EXPECT_EQ(entry.value("Icon").toString(), QStringLiteral("orvanel"));
    const QString mimeTypes = entry.value("MimeType").toString();
    EXPECT_TRUE(mimeTypes.contains(QLatin1String(RecentDocuments::mimeType))) << mimeTypes.toStdString();

    QFile mime(sourceFile("orvanel-mime.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&mime));
    const QDomElement type = doc.documentElement().firstChildElement("mime-type");
    EXPECT_EQ(type.attribute("type"), QLatin1String(RecentDocuments::mimeType));
    EXPECT_EQ(type.firstChildElement("glob").attribute("pattern"), QStringLiteral("*.orvanel"));

    QFile icon(sourceFile("orvanel.svg"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    QDomDocument svg;
    EXPECT_TRUE(svg.setContent(&icon));
    EXPECT_EQ(svg.documentElement().tagName(), QStringLiteral("svg"));
}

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
    const auto made = RecentDocuments::noted({}, "/home/me/Harbour Film.orvanel", first, "TAVO Orvanel", "'orvanel %u'");
    ASSERT_TRUE(made);
    const QString href = QStringLiteral("file:///home/me/Harbour%20Film.orvanel");
    QDomElement b = bookmarkOf(*made, href);
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b.attribute("added"), QStringLiteral("2026-03-01T09:00:00.000Z"));
    const QDomElement meta = b.firstChildElement("info").firstChildElement("metadata");
    EXPECT_EQ(meta.firstChildElement("mime:mime-type").attribute("type"), QStringLiteral("application/x-orvanel"));
    QDomElement app = meta.firstChildElement("bookmark:applications").firstChildElement("bookmark:application");
    EXPECT_EQ(app.attribute("name"), QStringLiteral("TAVO Orvanel"));
    EXPECT_EQ(app.attribute("count"), QStringLiteral("1"));

    // Someone else's bookmark stays; ours is refreshed, not repeated.
    QByteArray shared = *made;
    shared.replace("</xbel>", "<bookmark href=\"file:///home/me/notes.txt\" added=\"x\"/></xbel>");
    const auto again = RecentDocuments::noted(shared, "/home/me/Harbour Film.orvanel", first.addDays(1),
                                              "TAVO Orvanel", "'orvanel %u'");
    ASSERT_TRUE(again);
    EXPECT_FALSE(bookmarkOf(*again, "file:///home/me/notes.txt").isNull());
    EXPECT_EQ(again->count("<bookmark "), 2);
    b = bookmarkOf(*again, href);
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
    EXPECT_EQ(QtEditorHost::nameFilters(project), QStringList{"TAVO Orvanel project (*.orvanel)"});
    EXPECT_EQ(QtEditorHost::nameFilters(media), (QStringList{"Movies (*.mov *.mp4)", "Anything (*)"}));
    EXPECT_EQ(QtEditorHost::withExtension("/tmp/Film", project), std::filesystem::path("/tmp/Film.orvanel"));
    EXPECT_EQ(QtEditorHost::withExtension("/tmp/Film.ORVANEL", project), std::filesystem::path("/tmp/Film.ORVANEL"));
    EXPECT_EQ(QtEditorHost::withExtension("/tmp/Film.v2", project), std::filesystem::path("/tmp/Film.v2.orvanel"));
    EXPECT_EQ(QtEditorHost::withExtension("/tmp/clip", {}), std::filesystem::path("/tmp/clip"));
}

class QtHostDialogs : public shelltest::ShellTest {};

// Answers the modal text question once it shows: types `typed`, then clicks
// the button titled `button` (none: closes the dialog with Escape).
void answerTextQuestion(QString typed, std::optional<QString> button, QStringList* buttonsSeen) {
    QTimer::singleShot(0, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return answerTextQuestion(typed, button, buttonsSeen);
        auto* field = dialog->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        buttonsSeen->append(field->text());
        field->setText(typed);
        for (PillButton* b : dialog->findChildren<PillButton*>()) {
            buttonsSeen->append(b->title());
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
    EXPECT_EQ(seen.first(), QStringLiteral("Main"));
    EXPECT_TRUE(seen.contains(QStringLiteral("Cancel")));

    seen.clear();
    answerTextQuestion(QStringLiteral("Other"), QStringLiteral("Cancel"), &seen);
    EXPECT_EQ(host.askForText(question), std::nullopt);
    seen.clear();
    answerTextQuestion(QStringLiteral("Other"), std::nullopt, &seen);
    EXPECT_EQ(host.askForText(question), std::nullopt);
}

}  // namespace
}  // namespace orv
