#pragma once
// Posts work to the application's main thread (the Qt event loop of the
// QCoreApplication). Without an application there is no main loop to post to:
// the work then runs at once on the calling thread.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <functional>
#include <utility>

namespace orv {

inline void postToMainThread(std::function<void()> work) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
    } else {
        work();
    }
}

// The application's end, on the main thread once its event loop has returned
// and every worker that posts here has stopped: objects waiting for a
// deferred delete are deleted, then every other event posted to the main
// thread's objects, work posted here and Qt's own events alike, is dropped
// unrun. Left queued, it would be destroyed inside the application object's
// destructor while Qt holds its posted-event lock, and work whose captures
// end a QObject that still has events queued would wait for that lock
// forever. Dropped here, it is destroyed after the lock is released.
inline void dropEveryPostedEvent() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::removePostedEvents(nullptr);
}

}  // namespace orv
