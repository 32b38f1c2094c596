#pragma once
// Lines the command-line modes print. Numbers are formatted in the C locale
// whatever the user's locale is (the application object adopts it), so the
// lines read the same on every machine and scripts can parse them.
// Stateless; main thread (standard output is not locked beyond stdio's own).
#include <QString>

#include <cstdio>

namespace orv::tooloutput {

// printf-style formatting with '.' as the decimal point.
template <class... Args>
QString format(const char* pattern, Args... args) {
    return QString::asprintf(pattern, args...);
}

// Writes `line` and a line break to standard output; flushes when asked.
inline void print(const QString& line, bool flush = false) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    if (flush) std::fflush(stdout);
}

}  // namespace orv::tooloutput
