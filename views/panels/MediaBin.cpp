/*
 * Builds the media bin panel and its sequence rows. The MediaBin constructor stacks a header with
 * the import orb, the search field, and one scroll area holding the MediaGrid, the empty-project
 * hint and the rows box, then subscribes to the controller's signals. refreshProject refills grid,
 * hint and rows whenever the project changes, and refreshRows keeps the existing SequenceRow
 * widgets only while the sequence ids still come in the same order. Each row paints from the name,
 * detail and active flag cached by refresh, and its menu entries map by index onto runMenu.
 * Dropped files are posted to the scheduler, one task per file.
 */
#include "views/panels/MediaBin.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/InspectorControls.h"
#include "views/panels/MediaBinActions.h"
#include "views/panels/MediaBinRules.h"
#include "views/panels/MediaGrid.h"
#include "widgets/GlassPanel.h"
#include "widgets/OrbButton.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TASearchField.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

namespace orv {

namespace {

using Design = tapaint::TextStyle::Design;
const tapaint::TextStyle rowNameStyle{11, QFont::Bold, Design::rounded, 0};
const tapaint::TextStyle rowDetailStyle{9.5, QFont::Normal, Design::monospaced, 0};
const tapaint::TextStyle hintStyle{11, QFont::DemiBold, Design::rounded, 0};
// Shared by SequenceRow::sizeHint and paintEvent, so the measured and the painted layout agree.
constexpr double rowSymbolFontPt = 13;
constexpr double rowSpacingPt = 8;
constexpr double rowLineSpacingPt = 1;
constexpr double importOrbPt = 24;

}  // namespace

// ---- SequenceRow ----

SequenceRow::SequenceRow(EditorModel& m, const OrvSequence& s, QWidget* parent) : QWidget(parent), m_(m), id_(s.id) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh(s);
}

void SequenceRow::refresh(const OrvSequence& s) {
    id_ = s.id;
    name_ = QString::fromStdString(s.name);
    detail_ = MediaBinRules::sequenceDetail(s);
    // Recomputed on each refresh, so a row stays marked only while its sequence is the project's
    // active one.
    active_ = m_.project().active().id == s.id;
    setAccessibleName(name_);
    // The size hint follows the name and detail, so a changed text needs a new layout pass as well
    // as a repaint.
    updateGeometry();
    update();
}

QStringList SequenceRow::menuTitles() {
    return {QStringLiteral("Open"), QStringLiteral("Put in the Timeline as a Nested Clip"), QStringLiteral("Rename…")};
}

void SequenceRow::runMenu(int index) {
    switch (index) {
    case 0: m_.openSequence(id_); break;
    case 1: MediaBinRules::nestIn(m_, id_); break;
    // Rename leaves the row as a signal, because MediaBin asks the question through the host while
    // the row only knows its own id and name.
    case 2: Q_EMIT renameRequested(id_, name_); break;
    default: break;
    }
}

QSize SequenceRow::sizeHint() const {
    const QSizeF name = tapaint::textSize(name_, rowNameStyle);
    const QSizeF detail = tapaint::textSize(detail_, rowDetailStyle);
    const double symbol = ChromeSymbols::glyphSize(rowSymbolFontPt);
    return zoomedSize(this, {2 * paddingPt + symbol + rowSpacingPt + std::max(name.width(), detail.width()),
                             2 * paddingPt + std::max(symbol, name.height() + rowLineSpacingPt + detail.height())});
}

// At least 60 points wide, so a narrow bin squeezes the row and paintEvent elides the text.
QSize SequenceRow::minimumSizeHint() const { return {zoomedLength(this, 60), sizeHint().height()}; }

void SequenceRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    // The active sequence's row gets the darker backdrop (0.4 against 0.2) along with the filled
    // play symbol in the accent colour.
    p.fillPath(tapaint::shape(area, radiusPt), tapaint::black(active_ ? 0.4 : 0.2));
    const QRectF inner = area.adjusted(paddingPt, paddingPt, -paddingPt, -paddingPt);
    const double symbol = ChromeSymbols::glyphSize(rowSymbolFontPt);
    ChromeSymbols::draw(p, QRectF(inner.left(), inner.center().y() - symbol / 2, symbol, symbol),
                        active_ ? QStringLiteral("play.rectangle.fill") : QStringLiteral("rectangle.stack"),
                        active_ ? theme.accent : theme.dim, rowSymbolFontPt, false);
    const double left = inner.left() + symbol + rowSpacingPt;
    // Clamped at zero so a row narrower than its glyph draws into an empty rect rather than a
    // negative one.
    const double width = std::max(0.0, inner.right() - left);
    const double nameHeight = tapaint::textSize(name_, rowNameStyle).height();
    const double detailHeight = tapaint::textSize(detail_, rowDetailStyle).height();
    // The two lines are centred as one block, so they stay together when the row is taller than
    // its text.
    const double top = inner.center().y() - (nameHeight + rowLineSpacingPt + detailHeight) / 2;
    const auto line = [&](const QString& text, const tapaint::TextStyle& style, const QColor& color, double y, double h) {
        const QFont font = style.font();
        p.setFont(font);
        p.setPen(color);
        // Each line is elided at the right to the width left after the glyph, using the metrics of
        // the font it is drawn in.
        p.drawText(QRectF(left, y, width, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
    };
    line(name_, rowNameStyle, theme.text, top, nameHeight);
    line(detail_, rowDetailStyle, theme.dim, top + nameHeight + rowLineSpacingPt, detailHeight);
}

void SequenceRow::mouseDoubleClickEvent(QMouseEvent*) { m_.openSequence(id_); }

void SequenceRow::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed; each action captures its index and goes through
    // runMenu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QStringList titles = menuTitles();
    for (int i = 0; i < titles.size(); ++i)
        connect(menu->addAction(titles[i]), &QAction::triggered, this, [this, i] { runMenu(i); });
    menu->popup(event->globalPos());
}

// ---- MediaBin ----

MediaBin::MediaBin(EditorModel& m, QWidget* parent) : QWidget(parent), m_(m) {
    setAccessibleName(QStringLiteral("Media Bin"));
    setAcceptDrops(true);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    followLayoutPoints(content, column, 8, {});

    auto* header = new QHBoxLayout;
    followLayoutPoints(content, header, 8, {});
    header->addWidget(new PanelTitle(QStringLiteral("Media Bin"), QStringLiteral("tray.full")), 1);
    import_ = new OrbButton(QStringLiteral("plus"), importOrbPt, true, std::nullopt,
                            QStringLiteral("Import movies, sound and pictures (Ctrl+I)"),
                            [this] { MediaBinActions::importPanel(m_); });
    header->addWidget(import_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The search field reads and writes the filter on the controller through these two closures,
    // which hold a plain pointer to the model.
    EditorModel* model = &m_;
    search_ = new TASearchField(QStringLiteral("Search media"),
                                {[model] { return QString::fromStdString(model->binFilter()); },
                                 [model](const QString& text) { model->setBinFilter(text.toStdString()); }});
    column->addWidget(search_);

    // Grid, hint and sequence rows share one inner widget so the single scroll area scrolls them
    // together.
    auto* inside = new QWidget;
    auto* list = new QVBoxLayout(inside);
    followLayoutPoints(inside, list, 8, {});
    grid_ = new MediaGrid(m_);
    list->addWidget(grid_);

    hint_ = new QWidget;
    auto* hintColumn = new QVBoxLayout(hint_);
    followLayoutPoints(hint_, hintColumn, 6, QMarginsF(0, 30, 0, 0));
    hintColumn->addWidget(new SymbolView(QStringLiteral("square.and.arrow.down.on.square"), 28, false, ThemeRole::dim), 0,
                          Qt::AlignHCenter);
    hintColumn->addWidget(new ThemedLabel(QStringLiteral("Import media or drag files here"), hintStyle, ThemeRole::dim),
                          0, Qt::AlignHCenter);
    list->addWidget(hint_);

    list->addWidget(withRoomAbove(new PanelTitle(QStringLiteral("Sequences"), QStringLiteral("film.stack")), 10));
    rowsBox_ = new QWidget;
    auto* rows = new QVBoxLayout(rowsBox_);
    followLayoutPoints(rowsBox_, rows, 8, {});
    list->addWidget(rowsBox_);
    list->addStretch(1);

    scroll_ = new TAScrollArea(Qt::Vertical, inside);
    column->addWidget(scroll_, 1);

    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(new GlassPanel(radiusPt, paddingPt, content));

    connect(&m_, &EditorModel::projectChanged, this, &MediaBin::refreshProject);
    // A new search text only re-filters the grid; the hint and the rows do not depend on it.
    connect(&m_, &EditorModel::binFilterChanged, this, [this] {
        search_->refresh();
        grid_->setItems(MediaBinRules::filtered(m_.project().media, m_.binFilter()));
    });
    // A new thumbs version empties every cached tile state. A selection change only repaints,
    // because tiles take the selection at paint time.
    connect(&m_, &EditorModel::thumbsVersionChanged, grid_, &MediaGrid::renew);
    connect(&m_, &EditorModel::selectedMediaIDChanged, grid_, qOverload<>(&QWidget::update));
    refreshProject();
}

void MediaBin::refreshProject() {
    grid_->setItems(MediaBinRules::filtered(m_.project().media, m_.binFilter()));
    // The hint follows the unfiltered media list, so a search that matches nothing leaves it
    // hidden.
    hint_->setVisible(m_.project().media.empty());
    refreshRows();
}

void MediaBin::refreshRows() {
    const std::vector<OrvSequence>& sequences = m_.project().sequences;
    auto* rows = static_cast<QVBoxLayout*>(rowsBox_->layout());
    // Rows are kept only when ids match position by position: renaming a sequence refreshes in
    // place, while adding, removing or reordering one rebuilds every row.
    bool sameOrder = rows_.size() == sequences.size();
    for (std::size_t i = 0; sameOrder && i < rows_.size(); ++i) sameOrder = rows_[i]->sequenceID() == sequences[i].id;
    if (sameOrder) {
        for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->refresh(sequences[i]);
        return;
    }
    for (SequenceRow* row : rows_) {
        // A row may be the sender of this change (its menu): delete it once the handler returns.
        rows->removeWidget(row);
        // Hidden at once so the row leaves the screen before its deferred deletion.
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    for (const OrvSequence& s : sequences) {
        auto* row = new SequenceRow(m_, s);
        // The current name carried by the signal is dropped; rename reads the name again from the
        // project.
        connect(row, &SequenceRow::renameRequested, this, [this](const Uuid& id) { rename(id); });
        rows->addWidget(row);
        rows_.push_back(row);
    }
}

void MediaBin::rename(const Uuid& sequenceID) {
    const OrvSequence* s = m_.project().sequence(sequenceID);
    if (!s) return;
    const std::optional<std::string> name = m_.host().askForText(
        {MediaBinRules::renameMessage.toStdString(), s->name, 260, {"Rename", "Cancel"}});
    // A cancelled question changes nothing; an empty answer is left to MediaBinRules::rename to
    // refuse.
    if (!name) return;
    MediaBinRules::rename(m_, sequenceID, *name);
}

void MediaBin::importDropped(const std::vector<std::filesystem::path>& files) {
    // Each posted task holds a QPointer, so a task that runs after the controller is destroyed
    // does nothing.
    QPointer<EditorModel> model(&m_);
    for (const std::filesystem::path& file : files)
        m_.scheduler().post([model, file] {
            if (model) MediaBinActions::importFile(*model, file);
        });
}

void MediaBin::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here; non-local ones are sorted out only on drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MediaBin::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

std::vector<std::filesystem::path> MediaBin::droppedFiles(const QMimeData& data) {
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

void MediaBin::dropEvent(QDropEvent* event) {
    importDropped(droppedFiles(*event->mimeData()));
    // Reported as taken at once, before any file is read, also when none was a file.
    event->acceptProposedAction();
}

}  // namespace orv
