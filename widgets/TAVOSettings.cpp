/*
 * Wraps a QSettings store for the theme and zoom keys and reads through to the store on every
 * call. Each mutator (setStore, setThemeID, setZoom, remove) snapshots the effective values before
 * writing and compares them afterwards. changed is emitted only for a key whose value really
 * differs, so a write that leaves the value as it was emits nothing.
 */
#include "widgets/TAVOSettings.h"

#include "widgets/TAVOTheme.h"

#include <cmath>
#include <limits>

namespace orv {

namespace {

// Two stored zoom values are the same number (absent, NaN and numbers alike).
bool sameZoom(std::optional<double> a, std::optional<double> b) {
    // Presence must match first, and two absent values are equal. NaN never equals itself under
    // ==, so two unreadable texts count as the same value.
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b);
    return *a == *b;
}

}  // namespace

TAVOSettings& TAVOSettings::shared() {
    // Heap-allocated and never deleted, so the reference stays valid until the process ends.
    static auto* settings = new TAVOSettings(
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TAVO"),
                                    QStringLiteral("Orvanel")));
    return *settings;
}

TAVOSettings::TAVOSettings(std::unique_ptr<QSettings> store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {}

TAVOSettings::~TAVOSettings() = default;

void TAVOSettings::setStore(std::unique_ptr<QSettings> store) {
    // A null store is ignored, which keeps store_ non-null for every later read.
    if (!store) return;
    const QString theme = themeID();
    const std::optional<double> zoom = storedZoom();
    store_ = std::move(store);
    if (themeID() != theme) Q_EMIT changed(themeKey);
    if (!sameZoom(storedZoom(), zoom)) Q_EMIT changed(zoomKey);
}

std::optional<QString> TAVOSettings::storedTheme() const {
    const QVariant value = store_->value(themeKey);
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

QString TAVOSettings::themeID() const { return storedTheme().value_or(TAVOThemes::defaultID); }

void TAVOSettings::setThemeID(const QString& id) {
    const QString before = themeID();
    // The comparison goes through themeID(). With nothing stored, storing defaultID leaves the
    // effective id unchanged and emits nothing.
    store_->setValue(themeKey, id);
    if (themeID() != before) Q_EMIT changed(themeKey);
}

std::optional<double> TAVOSettings::storedZoom() const {
    const QVariant value = store_->value(zoomKey);
    if (!value.isValid()) return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A value that does not convert, such as the text abc, yields NaN rather than none, so it
    // stays distinct from a missing key.
    return ok ? number : std::numeric_limits<double>::quiet_NaN();
}

// TAZoom::current reads this 0 as the unset level 1.0.
double TAVOSettings::zoomNumber() const { return storedZoom().value_or(0.0); }

void TAVOSettings::setZoom(double zoom) {
    const std::optional<double> before = storedZoom();
    store_->setValue(zoomKey, zoom);
    if (!sameZoom(storedZoom(), before)) Q_EMIT changed(zoomKey);
}

void TAVOSettings::remove(const QString& key) {
    const QString theme = themeID();
    const std::optional<double> zoom = storedZoom();
    store_->remove(key);
    if (themeID() != theme) Q_EMIT changed(themeKey);
    if (!sameZoom(storedZoom(), zoom)) Q_EMIT changed(zoomKey);
}

}  // namespace orv
