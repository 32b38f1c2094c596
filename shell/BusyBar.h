#pragma once
// BusyBar: the floating pill that reports a running background job: a
// spinning indicator, the job's text as given, and a 120 pt progress bar
// when the progress is known (above 0). Black at 80 % with an accent
// outline. Lengths in points. Main thread only.
#include <QWidget>

class QTimer;

namespace orv {

class BusyBar : public QWidget {
    Q_OBJECT
public:
    explicit BusyBar(QWidget* parent = nullptr);

    void setJob(const QString& text, double progress);
    QString text() const { return text_; }
    double progress() const { return progress_; }
    bool showsProgressBar() const { return progress_ > 0; }

    QSize sizeHint() const override;

    static constexpr double spinnerPt = 16;
    static constexpr double barWidthPt = 120;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString text_;
    double progress_ = 0;
    int spinStep_ = 0;
    QTimer* spin_ = nullptr;
};

}  // namespace orv
