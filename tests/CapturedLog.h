#pragma once
// Collects the warnings of one logging category while in scope (from any
// thread), instead of printing them, so a test can see that a caught error
// was logged with its message. One at a time per process.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <mutex>
#include <string>

class CapturedLog {
public:
    explicit CapturedLog(const char* category) : category_(category) {
        const std::lock_guard guard(lock());
        current() = this;
        previous_ = qInstallMessageHandler(&CapturedLog::handle);
    }
    ~CapturedLog() {
        const std::lock_guard guard(lock());
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // The messages of the category so far, in order.
    QStringList messages() const {
        const std::lock_guard guard(lock());
        return messages_;
    }
    // How many of them contain every one of `parts`.
    int count(std::initializer_list<std::string> parts) const {
        int found = 0;
        for (const QString& message : messages()) {
            bool all = true;
            for (const std::string& part : parts) all = all && message.contains(QString::fromStdString(part));
            found += all ? 1 : 0;
        }
        return found;
    }

private:
    static std::mutex& lock() {
        static std::mutex mutex;
        return mutex;
    }
    static CapturedLog*& current() {
        static CapturedLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const std::lock_guard guard(lock());
        CapturedLog* log = current();
        if (!log) return;
        if (context.category && log->category_ == context.category) {
            log->messages_.push_back(message);
            return;
        }
        if (log->previous_) log->previous_(type, context, message);
    }

    std::string category_;
    QtMessageHandler previous_ = nullptr;
    QStringList messages_;
};
