#pragma once
// One QApplication for the whole test program (offscreen unless a platform
// is set), and pixel helpers for grabs.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include "tests/TestApplication.h"

namespace orv::chrometest {

inline void ensureApplication() {
    orv::testing::makeTestApplication<QApplication>("chromekit_tests");
}

inline QImage grabImage(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// How many pixels differ between two images of one size.
inline int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + b.width() * b.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++count;
    return count;
}

// How many distinct colours an image holds (a blank grab holds one).
inline int distinctColours(const QImage& image) {
    QList<QRgb> seen;
    for (int y = 0; y < image.height(); y += 1)
        for (int x = 0; x < image.width(); x += 1) {
            const QRgb c = image.pixel(x, y);
            if (!seen.contains(c)) {
                seen.append(c);
                if (seen.size() > 64) return static_cast<int>(seen.size());
            }
        }
    return static_cast<int>(seen.size());
}

// Saves a grab for a person to look at when ORV_CHROMEKIT_GALLERY names a folder.
inline void keepForViewing(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("ORV_CHROMEKIT_GALLERY");
    if (!folder.isEmpty()) image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace orv::chrometest
