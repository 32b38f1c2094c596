/*
 * Shows the Source monitor by reading the controller and pushing its values into child widgets.
 * SourcePicture picks what lies over the player surface for the loaded item: nothing, a poster, a
 * waveform strip or the placeholder. SourceViewer builds the panel and connects controller signals
 * to three refresh levels. refresh redoes everything and calls refreshPicture and refreshPosition.
 * A playhead change only calls refreshPosition, and a thumbs version change only calls
 * refreshPicture. Clicks, scrubs and edit buttons call back into the controller, which then
 * signals the refreshes.
 */
#include "views/viewers/SourceViewer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "engine/AssetCache.h"
#include "engine/delivery/ThumbCache.h"
#include "views/viewers/PlayerView.h"
#include "views/viewers/ScrubBar.h"
#include "views/viewers/TransportBar.h"
#include "views/viewers/ViewerScreen.h"
#include "views/viewers/Viewers.h"
#include "views/viewers/WaveformStrip.h"
#include "widgets/LCDTime.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using tapaint::TextStyle;

namespace {

constexpr double titleSpacingPt = 8;  // between the title row's items
constexpr double rowSpacingPt = 6;

// The clockwise turn the file playing in `player` asks for (0 for a composed picture).
std::pair<std::string, int> storedTurn(media::Player& player) {
    // Every lookup failure returns an empty path with a turn of 0. With an empty path, the caller
    // resets the surface's rotation whenever the previous path was a real file.
    const auto item = player.currentItem();
    if (!item || !item->composition()) return {};
    const auto tracks = item->composition()->tracks(media::MediaType::video);
    if (tracks.empty() || tracks.front()->segments().empty()) return {};
    // Only the first segment of the first video track is read, so the turn comes from the file
    // that segment points at.
    const media::CompositionSegment& segment = tracks.front()->segments().front();
    if (segment.isEmpty()) return {};
    const auto asset = AssetCache::shared().asset(segment.path);
    const media::AssetTrack* track = asset ? asset->trackWithID(segment.sourceTrackID) : nullptr;
    // If the asset or its track is missing, the path is still returned with a turn of 0, so a
    // later lookup of the same path is not retried.
    return {segment.path, track ? track->preferredTransform.rotationDegreesClockwise() : 0};
}

}  // namespace

// ---- SourcePicture ----

SourcePicture::SourcePicture(QWidget* parent) : QWidget(parent) {
    // Clicks pass through to the ViewerScreen underneath, which turns them into focus changes.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SourcePicture::setItem(const std::optional<MediaItem>& item, std::optional<QImage> poster) {
    Mode mode = Mode::placeholder;
    if (item) {
        switch (item->kind) {
        case MediaKind::video: mode = Mode::surface; break;
        case MediaKind::image: mode = Mode::poster; break;
        case MediaKind::audio: mode = Mode::waveform; break;
        }
    }
    // A poster is kept only in poster mode, so a thumb is never held while a video or sound item
    // is loaded.
    if (mode != Mode::poster) poster.reset();
    // Repaint only on a real change: a new mode, a poster appearing or disappearing, or a poster
    // whose cacheKey differs. Re-delivering the same cached image causes no repaint.
    const bool changed = mode != mode_ || (poster ? !poster_ || poster->cacheKey() != poster_->cacheKey() : bool(poster_));
    mode_ = mode;
    poster_ = std::move(poster);
    // The waveform strip is created once, and later sound items reuse it through setMedia. It is
    // deleted as soon as the mode leaves waveform. Waveform mode implies an item, so the
    // dereference is covered.
    if (mode_ == Mode::waveform) {
        if (!waveform_) {
            waveform_ = new WaveformStrip(*item, this);
            waveform_->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The new strip must be placed straight away, because no resize event arrives for a
            // widget that has already been laid out.
            placeWaveform();
            waveform_->show();
        } else {
            waveform_->setMedia(*item);
            waveform_->refresh();
        }
    } else if (waveform_) {
        delete waveform_;
        waveform_ = nullptr;
    }
    if (changed) update();
}

void SourcePicture::refreshWaveform() {
    if (waveform_) waveform_->refresh();
}

void SourcePicture::placeWaveform() {
    if (!waveform_) return;
    // The inset is waveformInsetPt converted by the zoom, taken from all four sides, so the strip
    // sits on the black area drawn behind it.
    const int inset = zoomedLength(this, waveformInsetPt);
    waveform_->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

void SourcePicture::resizeEvent(QResizeEvent*) { placeWaveform(); }

void SourcePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF area = paintInPoints(p, this);
    switch (mode_) {
    // Nothing is painted, so the player surface below shows through.
    case Mode::surface: return;
    case Mode::poster:  // black until the poster arrives
        PlayerView::drawPicture(p, poster_ ? *poster_ : QImage(), area, ViewerScreen::cornerRadius, 0);
        return;
    case Mode::waveform:
        // An empty image gives the black rounded area that the waveform strip child is drawn on.
        PlayerView::drawPicture(p, QImage(), area, ViewerScreen::cornerRadius, 0);
        return;
    case Mode::placeholder:
        p.setRenderHint(QPainter::Antialiasing);
        ViewerPlaceholder::paint(p, area, QStringLiteral("film.stack"), ViewerTexts::sourcePlaceholder);
        return;
    }
}

// ---- SourceViewer ----

SourceViewer::SourceViewer(EditorModel& model, QWidget* parent)
    : GlassPanel(18, 8, new QWidget, parent), model_(model) {
    QWidget* body = content();
    auto* column = new QVBoxLayout(body);
    // Rows are rowSpacingPt apart, and followLayoutPoints keeps that spacing in points as the zoom
    // changes.
    followLayoutPoints(body, column, rowSpacingPt, {});

    auto* title = new QHBoxLayout;
    followLayoutPoints(body, title, titleSpacingPt, {});
    title->addWidget(new PanelTitle(QStringLiteral("Source"), QStringLiteral("film.circle"), body), 1);
    name_ = new ViewerLabel(QString(), TextStyle{11, QFont::DemiBold, TextStyle::Design::rounded, 0}, ThemeRole::text, body);
    title->addWidget(name_);
    title->addStretch(1);
    // Starts at frame 0. refresh at the end of the constructor sets the real playhead.
    timecode_ = new LCDTime(ViewerTexts::timecode(0, model_.project().active().rate), 12, body);
    timecode_->setToolTip(QStringLiteral("Source position"));
    title->addWidget(timecode_);
    column->addLayout(title);

    screen_ = new ViewerScreen(&model_.sourcePlayer(), body);
    picture_ = new SourcePicture;
    screen_->setLayer(picture_);
    column->addWidget(screen_, 1);
    // A click on the picture gives the Source side the focus, which the transport and mark actions
    // then act on.
    connect(screen_, &ViewerScreen::clicked, this, [this] { model_.setFocus(ViewerFocus::source); });

    scrub_ = new ScrubBar(body);
    column->addWidget(scrub_);
    // The frame is passed on unclamped; the controller's setter handles frames outside the item.
    connect(scrub_, &ScrubBar::scrubbed, this, [this](qint64 frame) { model_.setSourcePlayhead(frame); });

    transport_ = new TransportBar(model_, true, body);
    column->addWidget(transport_);

    auto* edits = new QHBoxLayout;
    followLayoutPoints(body, edits, rowSpacingPt, {});
    insert_ = new PillButton(QStringLiteral("Insert"), QStringLiteral("arrow.right.to.line.compact"), false,
                             QStringLiteral("Insert (,): opens room on every track and drops the marked part in"),
                             [this] { model_.insertEdit(); }, body);
    overwrite_ = new PillButton(QStringLiteral("Overwrite"), QStringLiteral("square.stack.3d.down.forward"), true,
                                QStringLiteral("Overwrite (.): replaces what is on the timeline"),
                                [this] { model_.overwriteEdit(); }, body);
    append_ = new PillButton(QStringLiteral("Append"), QStringLiteral("text.append"), false,
                             QStringLiteral("Append (E): adds it after the last clip"),
                             [this] { model_.appendEdit(); }, body);
    for (PillButton* button : {insert_, overwrite_, append_}) edits->addWidget(button, 0, Qt::AlignVCenter);
    edits->addStretch(1);
    column->addLayout(edits);

    readout_ = new ThemedLabel(QString(), TextStyle{10, QFont::Normal, TextStyle::Design::monospaced, 0}, ThemeRole::dim,
                               body);
    column->addWidget(readout_, 0, Qt::AlignHCenter);

    // Each of these signals can change the item, its length, the marks or the decoded picture, so
    // each redoes the whole view.
    for (auto signal : {&EditorModel::sourceMediaIDChanged, &EditorModel::projectChanged, &EditorModel::sourceInChanged,
                        &EditorModel::sourceOutChanged, &EditorModel::useProxiesChanged})
        connect(&model_, signal, this, &SourceViewer::refresh);
    // A playhead move only touches the timecode and scrub bar.
    connect(&model_, &EditorModel::sourcePlayheadChanged, this, &SourceViewer::refreshPosition);
    connect(&model_, &EditorModel::thumbsVersionChanged, this, &SourceViewer::refreshPicture);
    connect(&model_, &EditorModel::focusChanged, this,
            [this] { screen_->setFocused(model_.focus() == ViewerFocus::source); });
    // focusChanged fires only on later changes, so the current focus is applied once here.
    screen_->setFocused(model_.focus() == ViewerFocus::source);
    refresh();
}

void SourceViewer::refresh() {
    const std::optional<MediaItem> item = model_.sourceMedia();
    const FrameRate rate = model_.project().active().rate;
    name_->setText(item ? QString::fromStdString(item->name) : ViewerTexts::noSourceTitle);
    timecode_->setVisible(item.has_value());
    // The timecode and scrub bar exist only for a loaded item. refreshPosition also skips their
    // update when there is none.
    scrub_->setVisible(item.has_value());
    const std::optional<QString> readout =
        ViewerTexts::readoutRow(model_.sourceIn(), model_.sourceOut(), item ? model_.sourceLimit(*item) : 0, rate);
    readout_->setText(readout.value_or(QString()));
    readout_->setVisible(readout.has_value());
    refreshPicture();
    refreshPosition();
}

void SourceViewer::refreshPosition() {
    const std::optional<MediaItem> item = model_.sourceMedia();
    if (!item) return;
    timecode_->setText(ViewerTexts::timecode(model_.sourcePlayhead(), model_.project().active().rate));
    // The scrub state carries the playhead, the item's limit and both marks, with the last field
    // left default. setState repaints only on a difference, so frequent playhead signals stay
    // cheap.
    scrub_->setState(ScrubState{model_.sourcePlayhead(), model_.sourceLimit(*item), model_.sourceIn(),
                                model_.sourceOut(), {}});
}

void SourceViewer::refreshPicture() {
    const std::optional<MediaItem> item = model_.sourceMedia();
    std::optional<QImage> poster;
    // Only a picture item asks the thumb cache. A miss leaves the poster empty, and the picture
    // stays black until a thumbs version change calls this again.
    if (item && item->kind == MediaKind::image) poster = ThumbCache::shared().thumb(item->id);
    picture_->setItem(item, std::move(poster));
    // Called on every refresh so a sound item's peaks are re-read once the cache has filled them.
    picture_->refreshWaveform();
    const auto [path, turn] = item && item->kind == MediaKind::video ? storedTurn(model_.sourcePlayer())
                                                                     : std::pair<std::string, int>{};
    // The rotation is pushed only when the file changes. For example, going from a video turned 90
    // to an image gives an empty path, which differs, so the surface is reset to 0 once. A second
    // image leaves it alone.
    if (path != rotationPath_) {
        rotationPath_ = path;
        screen_->surface()->setPictureRotation(turn);
    }
}

}  // namespace orv
