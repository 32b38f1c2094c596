#include "editor/EditorScheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orv {

namespace {

// Qt timers count whole milliseconds; 1/30 s becomes 33 ms.
int milliseconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return static_cast<int>(std::clamp(std::lround(seconds * 1000.0), 0L, 24L * 3600 * 1000));
}

class QtTimer final : public ScheduledWork {
public:
    QtTimer(double seconds, bool repeats, std::function<void()> work) : timer_(new QTimer) {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(!repeats);
        timer_->setInterval(milliseconds(seconds));
        QObject::connect(timer_, &QTimer::timeout, timer_, [firing = firing_, work = std::move(work)] {
            *firing = true;
            work();  // may destroy the handle; Qt keeps this slot alive until it returns
            *firing = false;
        });
        timer_->start();
    }
    ~QtTimer() override {
        timer_->stop();
        timer_->disconnect();
        // Deleting a timer inside its own timeout is not allowed; let the loop do it.
        if (*firing_) {
            timer_->deleteLater();
        } else {
            delete timer_;
        }
    }

private:
    QTimer* timer_;  // owned; no parent, so it may outlive the scheduler's context
    std::shared_ptr<bool> firing_ = std::make_shared<bool>(false);
};

}  // namespace

QtScheduler::QtScheduler() : context_(new QObject) {}

QtScheduler::~QtScheduler() {
    // The last owner may be a worker that posted a result: let the main loop delete it then.
    if (QThread::currentThread() == context_->thread()) {
        delete context_;
    } else {
        context_->deleteLater();
    }
}

Date QtScheduler::now() const { return Date::now(); }

EditorTimer QtScheduler::singleShot(double seconds, std::function<void()> work) {
    return std::make_unique<QtTimer>(seconds, false, std::move(work));
}

EditorTimer QtScheduler::repeating(double seconds, std::function<void()> tick) {
    return std::make_unique<QtTimer>(seconds, true, std::move(tick));
}

void QtScheduler::after(double seconds, std::function<void()> work) {
    QTimer::singleShot(milliseconds(seconds), Qt::PreciseTimer, context_, std::move(work));
}

void QtScheduler::post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace orv
