#pragma once
// ChromeSegmented<T>: a pill-shaped row of mutually exclusive choices bound
// to the owner's value. Each option (value, title) is a segment, identified by
// its place in the list; every segment whose value equals the selection is
// drawn as a raised cap in the theme's colour. A click writes the segment's
// value (also when already selected) and reports it through onSelect.
// ChromeSegmentedBase holds everything but the value type. Colours from
// chromeTheme(). Follows the interface zoom (ChromeZoom.h): hinted, laid out
// and painted in points times the factor. Main thread only.
#include "chromekit/ChromeTheme.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QHBoxLayout;

namespace orv {

// One segment: a plain button with its title; its accessible state carries
// "selected" (and "checked") while its value is the selection.
class ChromeSegment : public QAbstractButton {
    Q_OBJECT
public:
    ChromeSegment(const QString& title, QWidget* parent);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The title padded, in points.
    QSizeF sizeHintInPoints() const;
    static QFont titleFont();
    static void paint(QPainter& p, const QRectF& rect, const QString& title, bool selected, const ChromeTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool selected_ = false;
};

class ChromeSegmentedBase : public QWidget {
    Q_OBJECT
public:
    int count() const { return static_cast<int>(segments_.size()); }
    ChromeSegment* segment(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The track behind the segments: black 0.18 (light themes) or 0.45, and a bezel rim.
    static void paintTrack(QPainter& p, const QRectF& rect, const ChromeTheme& theme);

Q_SIGNALS:
    // A segment was clicked.
    void segmentClicked(int index);

protected:
    explicit ChromeSegmentedBase(QWidget* parent);
    void setTitles(const std::vector<QString>& titles);
    void setSelectedSegments(const std::vector<bool>& selected);
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
    std::vector<ChromeSegment*> segments_;
};

template <typename T>
class ChromeSegmented : public ChromeSegmentedBase {
public:
    using Option = std::pair<T, QString>;

    ChromeSegmented(T selection, std::vector<Option> options, QWidget* parent = nullptr)
        : ChromeSegmentedBase(parent), selection_(std::move(selection)), options_(std::move(options)) {
        std::vector<QString> titles;
        for (const Option& option : options_) titles.push_back(option.second);
        setTitles(titles);
        refresh();
        QObject::connect(this, &ChromeSegmentedBase::segmentClicked, this, [this](int index) {
            if (index < 0 || index >= static_cast<int>(options_.size())) return;
            selection_ = options_[static_cast<std::size_t>(index)].first;
            refresh();
            if (onSelect) onSelect(selection_);
        });
    }

    const T& selection() const { return selection_; }
    // The owner's write: no report.
    void setSelection(T selection) {
        selection_ = std::move(selection);
        refresh();
    }
    const std::vector<Option>& options() const { return options_; }

    // Called with the value after every click.
    std::function<void(const T&)> onSelect;

private:
    void refresh() {
        std::vector<bool> selected;
        for (const Option& option : options_) selected.push_back(option.first == selection_);
        setSelectedSegments(selected);
    }
    T selection_;
    std::vector<Option> options_;
};

}  // namespace orv
