#pragma once
// Posts work to the application's main thread (the Qt event loop of the
// QCoreApplication). Without an application there is no main loop to post to:
// the work then runs at once on the calling thread.
#include <QCoreApplication>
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

}  // namespace orv
