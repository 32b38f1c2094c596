/*
 * GoogleTest finds PrintTo for a value's type by argument-dependent lookup, so these overloads sit
 * inside Qt's namespace.
 */
#pragma once
// Readable Qt values in test failure messages.
#include <ostream>

#include <QRect>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    // For example, a list holding a and b prints as {"a", "b"}.
    for (qsizetype i = 0; i < list.size(); ++i) *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *os << '}';
}
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << "x" << r.height() << ')';
}
QT_END_NAMESPACE
