#pragma once
// How a chrome theme and the kit's fonts reach the controls.
//
// A container carries a theme (setChromeTheme); every widget below it reads
// the nearest one up its parent chain (chromeTheme), so a control moved into
// another container takes that container's theme on its next paint. Setting a
// theme sends every descendant a ChromeThemeChange event and repaints it; a
// widget with no themed ancestor paints with ChromeThemes::fallback().
// Main thread only.
#include "chromekit/ChromeTheme.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QPalette>

class QWidget;

namespace orv {

// Sets the theme of `container`'s subtree and its palette (light when the
// theme isLight, else dark), then notifies and repaints every descendant.
// Setting an equal theme again changes nothing.
void setChromeTheme(QWidget* container, const ChromeTheme& theme);
// Removes the container's own theme; the subtree reads its ancestors' again.
void clearChromeTheme(QWidget* container);
// The theme of the nearest widget at or above `widget` that carries one, else fallback.
ChromeTheme chromeTheme(const QWidget* widget);
// The event type sent to descendants when a theme above them changes.
QEvent::Type chromeThemeChangeEvent();

// A light or dark palette for stock widgets placed inside chrome containers.
QPalette chromePalette(bool light);

// The kit's signal red and yellow (meter tops, LED blocks), in their light-
// or dark-scheme shade.
QColor standardRed(bool lightScheme);
QColor standardYellow(bool lightScheme);

// Sizes are in points (device-independent pixels, as every size of the kit).
// The rounded design: Quicksand, else Comfortaa, else the default sans.
QFont chromeFont(double sizePt, QFont::Weight weight);
// The monospaced design (equal-width digits): DejaVu Sans Mono, else any fixed font.
QFont chromeMonoFont(double sizePt, QFont::Weight weight);
// Sets widget's font to chromeFont(sizePt, weight); children inherit it.
void setChromeFont(QWidget* widget, double sizePt, QFont::Weight weight);
// Registers the kit's font files with Qt once (rounded sans, symbol font).
// Safe to call often; needs a QGuiApplication.
void loadChromeFonts();

}  // namespace orv
