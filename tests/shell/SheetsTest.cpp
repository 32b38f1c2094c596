/*
 * Tests the shell's sheets, first through the tables behind New Sequence, Paste Attributes and
 * Recovery, then as live dialogs. SheetsTest builds a controller, a shown window and a
 * SheetPresenter over them. Setting the model's sheet makes the presenter open a window-modal
 * dialog, and shown<Sheet>() casts its content to the expected type. Each test drives the sheet's
 * widgets with clicks, keys and text, then checks the result on the model: its sheet, sequence,
 * undo history and paste choices. The link runs both ways: closing the dialog clears the model's
 * sheet, and clearing the sheet deletes the dialog.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>

#include "QtPrinters.h"
#include "chromekit/ChromeFocus.h"
#include "tests/FocusRingPixels.h"
#include "model/Autosave.h"
#include "shell/MainView.h"
#include "editor/EditorModel.h"
#include "shell/Sheets.h"
#include "tests/shell/ShellTestSupport.h"
#include "widgets/TAChromeButton.h"
#include "widgets/TAVOKitHost.h"

namespace orv {
namespace {

using namespace NewSequenceChoices;

TEST(SheetTables, NewSequenceChoices) {
    const State start;
    EXPECT_EQ(start.name, QStringLiteral("Sequence"));
    // start.preset is an index into frameSizes; the default one is the 1080p landscape entry.
    EXPECT_EQ(QString::fromUtf16(frameSizes[static_cast<std::size_t>(start.preset)].label),
              QStringLiteral("1080p HD 16:9 (1920×1080)"));
    EXPECT_EQ(start.rate, (FrameRate{30, 1}));
    QStringList labels;
    for (const FrameRate& r : rates) labels << rateLabel(r);
    EXPECT_EQ(labels, (QStringList{"23.976 fps", "24 fps", "25 fps", "29.97 fps", "30 fps", "50 fps", "59.94 fps",
                                   "60 fps"}));
    // Entry 3 is the portrait size, width 1080 by height 1920; the tests below pick it by that
    // index.
    EXPECT_EQ(frameSizes[3].width, 1080);
    EXPECT_EQ(frameSizes[3].height, 1920);
    EXPECT_EQ(QString::fromUtf16(frameSizes[5].label), QStringLiteral("Portrait 4:5 (1080×1350)"));
}

TEST(SheetTables, PasteAttributesLine) {
    Clip clip;
    clip.name = "Beach <b>wide</b>";
    // With no clip copied, the line asks for a copy instead of counting the selection.
    EXPECT_EQ(PasteAttributesChoices::line(std::nullopt, 3), QStringLiteral("Copy a clip first (Ctrl+C)."));
    // The clip's name is quoted exactly as given, angle brackets included, so markup in a name
    // stays text.
    EXPECT_EQ(PasteAttributesChoices::line(clip, 2), QStringLiteral("From “Beach <b>wide</b>” onto 2 selected clip(s):"));
    EXPECT_EQ(PasteAttributesChoices::line(clip, 0), QStringLiteral("From “Beach <b>wide</b>” onto 0 selected clip(s):"));
    std::int64_t bits = 0;
    // Each bit is appended as two decimal digits, so 1, 2, 4, 8, 16 give 01 02 04 08 16, read as
    // 102040816; any other order or value changes the number.
    for (const auto& c : PasteAttributesChoices::choices()) bits = bits * 100 + c.bit.rawValue;
    EXPECT_EQ(bits, 102040816);  // 1, 2, 4, 8, 16 in that order
}

TEST(SheetTables, RecoveryLineNamesTheTime) {
    Date saved;
    saved.secondsSince2001 = 784'814'400;  // 2025-11-14 12:00 UTC
    const QString line = RecoveryTexts::savedLine(saved, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(line.startsWith(QStringLiteral("Autosaved Nov 14, 2025 "))) << line.toStdString();
    // Compared in UTC, so the check holds whatever the machine's time zone.
    EXPECT_EQ(RecoveryTexts::toDateTime(saved).toUTC(), QDateTime(QDate(2025, 11, 14), QTime(12, 0), QTimeZone::utc()));
}

// ShellTest with a shown parent window and a presenter that turns the model's sheet into a dialog.
class SheetsTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The controller must exist before the presenter, which is given *model.
        make();
        window = std::make_unique<QWidget>();
        // Parented to the window, so the window owns it and the raw pointer needs no delete.
        presenter = new SheetPresenter(*model, window.get());
        window->show();
    }
    void TearDown() override {
        // Dropping the window first takes the presenter, and any dialog, away before the base
        // class tears down the controller they refer to.
        window.reset();
        ShellTest::TearDown();
    }
    template <class Sheet>
    Sheet* shown() {
        // Null when no dialog is open or when its content is some other sheet type.
        return presenter->dialog() ? qobject_cast<Sheet*>(presenter->content()) : nullptr;
    }

    std::unique_ptr<QWidget> window;
    SheetPresenter* presenter = nullptr;
};

TEST_F(SheetsTest, NewSequenceStartsFromTheDefaultsEveryTime) {
    model->setSheet(SheetKind::newSequence);
    auto* sheet = shown<NewSequenceSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(presenter->dialog()->isVisible());
    EXPECT_EQ(presenter->dialog()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->state(), State{});
    EXPECT_EQ(sheet->sizePicker()->currentText(), QStringLiteral("1080p HD 16:9 (1920×1080)"));
    EXPECT_EQ(sheet->ratePicker()->currentText(), QStringLiteral("30 fps"));
    // The sheet's width is 460: 440 of content and 10 on each side.
    EXPECT_EQ(sheet->width(), 460);  // 440 and 10 around

    sheet->nameField()->setText(QStringLiteral("Reel 2"));
    sheet->sizePicker()->setCurrentIndex(3);
    sheet->ratePicker()->setCurrentIndex(3);
    // Index 3 of the rates is 29.97 fps, stored as 30000/1001.
    EXPECT_EQ(sheet->state(), (State{QStringLiteral("Reel 2"), 3, FrameRate{30000, 1001}}));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(model->sheet(), std::nullopt);
    EXPECT_EQ(presenter->dialog(), nullptr);

    model->setSheet(SheetKind::newSequence);
    sheet = shown<NewSequenceSheet>();
    // The choices made before Cancel are not kept; each opening starts from State{} again.
    EXPECT_EQ(sheet->state(), State{});

    // "Create" makes the chosen sequence, exactly as named, and opens it.
    sheet->nameField()->setText(QStringLiteral("Vertical cut"));
    sheet->sizePicker()->setCurrentIndex(3);
    sheet->ratePicker()->setCurrentIndex(3);
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    EXPECT_EQ(model->sheet(), std::nullopt);
    EXPECT_EQ(model->seq().name, "Vertical cut");
    EXPECT_EQ(model->seq().width, 1080);
    EXPECT_EQ(model->seq().height, 1920);
    EXPECT_EQ(model->seq().rate, (FrameRate{30000, 1001}));
    // Creating records a single undo step named "New Sequence".
    EXPECT_EQ(model->history().undo.back().name, "New Sequence");
}

// A keyboard user in the New Sequence sheet: Tab goes through the name, the
// two pickers and the two buttons in that order, each showing its focus
// (only it changes in the sheet's picture; the buttons in the accent), and
// Return on the focused "Create" creates, as a click does.
TEST_F(SheetsTest, TabGoesThroughTheNewSequenceSheetShowingTheFocus) {
    model->setSheet(SheetKind::newSequence);
    auto* sheet = shown<NewSequenceSheet>();
    ASSERT_NE(sheet, nullptr);
    QDialog* dialog = presenter->dialog();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // With no focus, the first Tab lands on the name field, and the baseline picture shows no
    // focus ring.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QApplication::processEvents();
    // Every step is compared with this unfocused picture, not with the previous step's.
    const QImage before = dialog->grab().toImage();
    const QColor accent = TAVOKitHost::theme().accent;

    const std::vector<QWidget*> order = {sheet->nameField(), sheet->sizePicker(), sheet->ratePicker(),
                                         sheet->cancelButton(), sheet->createButton()};
    for (std::size_t i = 0; i < order.size(); ++i) {
        QWidget* control = order[i];
        SCOPED_TRACE(control->metaObject()->className());
        QWidget* focus = QApplication::focusWidget();
        // The Tab goes to whatever holds focus, or to the dialog when nothing does.
        QTest::keyClick(focus ? focus : dialog, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), control);
        QApplication::processEvents();
        const QImage after = dialog->grab().toImage();
        // The control's rectangle in dialog coordinates, grown by 7 pixels on each side so that a
        // ring drawn outside the control still counts as inside.
        const QRect area = QRect(control->mapTo(dialog, QPoint(0, 0)), control->size()).adjusted(-7, -7, 7, 7);
        EXPECT_GT(testing::changedInside(before, after, area), 20);
        EXPECT_EQ(testing::changedOutside(before, after, area), 0);
        // Only the buttons are checked for an accent-coloured ring.
        if (qobject_cast<TAButton*>(control)) {
            EXPECT_TRUE(ChromeFocus::showsRing(control));
            EXPECT_GT(testing::accentPixelsGained(before, after, accent, area), 40);
        }
        const QString gallery = qEnvironmentVariable("ORV_SHELL_GALLERY");
        // Saving a picture of each step happens only when ORV_SHELL_GALLERY names a folder.
        if (!gallery.isEmpty()) after.save(gallery + QStringLiteral("/sheet-focus-%1.png").arg(i));
    }
    // The name field was never edited, so the sequence is created under its default name.
    QTest::keyClick(sheet->createButton(), Qt::Key_Return);
    ASSERT_EQ(model->sheet(), std::nullopt);
    EXPECT_EQ(model->seq().name, "Sequence");
    ASSERT_FALSE(model->history().undo.empty());
    EXPECT_EQ(model->history().undo.back().name, "New Sequence");
}

TEST_F(SheetsTest, RecoveryListsTheRecordsNewestFirst) {
    model->setSheet(SheetKind::recovery);
    auto* empty = shown<RecoverySheet>();
    ASSERT_NE(empty, nullptr);
    // Each test has its own empty support folder, so no autosave records exist yet.
    EXPECT_TRUE(empty->items().empty());
    EXPECT_TRUE(empty->rowButtons().empty());
    QTest::mouseClick(empty->laterButton(), Qt::LeftButton);
    EXPECT_EQ(model->sheet(), std::nullopt);

    Project first = EditorModel::defaultProject();
    first.name = "First";
    // A false return from write is success here.
    ASSERT_FALSE(Autosave::write(first, std::nullopt));
    QTest::qSleep(20);  // a later saving time, whatever the clock's resolution
    Project second = EditorModel::defaultProject();
    second.name = "Second";
    ASSERT_FALSE(Autosave::write(second, std::nullopt));
    model->setSheet(SheetKind::recovery);
    auto* sheet = shown<RecoverySheet>();
    ASSERT_EQ(sheet->items().size(), 2u);
    // Newest first: "Second" was written later, so it comes first.
    EXPECT_EQ(sheet->items()[0].second.project.name, "Second");
    EXPECT_EQ(sheet->rowButtons().size(), 2u);
    EXPECT_EQ(sheet->rowButtons()[0].first->title(), QStringLiteral("Restore"));
    EXPECT_EQ(sheet->rowButtons()[0].second->title(), QStringLiteral("Move to Trash"));

    // Moving one of two to the Trash keeps the sheet with the other; the last closes it.
    QTest::mouseClick(sheet->rowButtons()[0].second, Qt::LeftButton);
    QApplication::processEvents();
    // The same sheet object updates in place; only "First" is left.
    ASSERT_EQ(sheet->items().size(), 1u);
    EXPECT_EQ(sheet->items()[0].second.project.name, "First");
    EXPECT_EQ(sheet->rowButtons().size(), 1u);
    EXPECT_EQ(model->sheet(), SheetKind::recovery);
    QTest::mouseClick(sheet->rowButtons()[0].second, Qt::LeftButton);
    EXPECT_EQ(model->sheet(), std::nullopt);
    // The last record is gone too, so no autosave remains pending.
    EXPECT_TRUE(Autosave::pending().empty());
}

TEST_F(SheetsTest, PasteAttributesFollowsTheController) {
    model->setSheet(SheetKind::pasteAttributes);
    auto* sheet = shown<PasteAttributesSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->line(), QStringLiteral("Copy a clip first (Ctrl+C)."));
    EXPECT_FALSE(sheet->pasteButton()->isEnabled());
    // One box per choice, in the order of the five bits 1, 2, 4, 8, 16.
    ASSERT_EQ(sheet->checkBoxes().size(), 5u);
    QStringList on;
    for (QCheckBox* b : sheet->checkBoxes())
        if (b->isChecked()) on << b->text();
    EXPECT_EQ(on, (QStringList{"Position, scale, crop, Ken Burns", "Color grade",
                               "Sound settings (volume, fades, EQ, dynamics, keyframes)"}));

    // Choices go straight to the controller, without an undo step, and stay after Cancel.
    sheet->checkBoxes()[1]->click();
    sheet->checkBoxes()[3]->click();
    // The defaults are boxes 0 to 2, giving 1+2+4 = 7; clicking box 1 clears 2 and clicking box 3
    // adds 8, which gives 13.
    EXPECT_EQ(model->pasteWhat().rawValue, 1 + 4 + 8);
    EXPECT_TRUE(model->history().undo.empty());
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(model->sheet(), std::nullopt);
    EXPECT_EQ(model->pasteWhat().rawValue, 1 + 4 + 8);
}

TEST_F(SheetsTest, PasteAttributesNamesTheCopiedClipAndPastes) {
    OrvSequence s = model->seq();
    Clip source = s.video[0].clips[0];
    source.name = "Sunset";
    source.transform.scale = 1.5;
    Clip target = source;
    target.id = Uuid::make();
    target.name = "Harbour";
    target.start = 100;
    target.transform.scale = 1.0;
    // Both clips are placed in one edit so that the copy and paste below have a source and a
    // target.
    model->editSeq("Setup", false, false, [&](OrvSequence& seq) {
        seq.video[0].clips.set(0, source);
        seq.video[0].clips.push_back(target);
    });
    model->setSelection({source.id});
    // Copy from "Sunset", then select "Harbour" as the only target.
    model->copySelection();
    model->setSelection({target.id});
    model->setSheet(SheetKind::pasteAttributes);
    auto* sheet = shown<PasteAttributesSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->line(), QStringLiteral("From “Sunset” onto 1 selected clip(s):"));
    EXPECT_TRUE(sheet->pasteButton()->isEnabled());
    QTest::mouseClick(sheet->pasteButton(), Qt::LeftButton);
    EXPECT_EQ(model->sheet(), std::nullopt);
    EXPECT_EQ(model->history().undo.back().name, "Paste Attributes");
    // The scale comes from the source through the default "Position, scale…" choice: 1.0 becomes
    // 1.5.
    EXPECT_EQ(model->seq().clip(target.id)->transform.scale, 1.5);
}

TEST_F(SheetsTest, ClosingTheDialogClearsTheSheetAndClearingTheSheetClosesIt) {
    model->setSheet(SheetKind::pasteAttributes);
    ASSERT_NE(presenter->dialog(), nullptr);
    presenter->dialog()->close();  // Escape or the window manager
    EXPECT_EQ(model->sheet(), std::nullopt);
    model->setSheet(SheetKind::newSequence);
    // A QPointer turns null once the dialog is deleted, which shows that it was not merely hidden.
    QPointer<QDialog> dialog = presenter->dialog();
    model->setSheet(std::nullopt);
    EXPECT_EQ(presenter->dialog(), nullptr);
    QApplication::processEvents();
    // The dialog is deleted later, so pending deferred deletes are run before checking the
    // pointer.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // Kinds without content of their own show nothing.
    model->setSheet(SheetKind::about);
    EXPECT_EQ(presenter->dialog(), nullptr);
}

}  // namespace
}  // namespace orv
