/*
 * Implements the widget-free helpers behind the sheets. They look up a frame rate's label and its
 * position in `rates`, and convert an autosave `Date` into local time for the recovery sheet's
 * note and "Autosaved" line. They also hold the paste-attribute choice table and build the line
 * about the copied clip.
 */
#include "shell/SheetModels.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "registry/Shortcuts.h"

namespace orv {

namespace NewSequenceChoices {

QString rateLabel(const FrameRate& rate) { return QString::fromStdString(rate.label()); }

// This is a linear search by equality. For example, {30, 1} gives 4, and a rate that is not in the
// table gives -1.
int rateIndex(const FrameRate& rate) {
    for (std::size_t i = 0; i < rates.size(); ++i)
        if (rates[i] == rate) return static_cast<int>(i);
    return -1;
}

}  // namespace NewSequenceChoices

namespace RecoveryTexts {

QString note() {
    return QStringLiteral("TAVO Orvanel did not close normally last time. These projects have changes that were "
                          "saved automatically:");
}

// `Date` counts seconds from a fixed UTC reference. They are scaled to milliseconds, truncated
// toward zero by the cast, added to the reference and then shown in local time.
QDateTime toDateTime(const Date& date) {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference.addMSecs(static_cast<qint64>(date.secondsSince2001 * 1000.0)).toLocalTime();
}

QString savedLine(const Date& saved, const QLocale& locale) {
    // Qt has no medium date style: the long one without the weekday and with
    // short month names ("14 Dec 2026", "Dec 14, 2026").
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Strips the weekday field with a trailing comma or period and spaces. For example, "dddd,
    // MMMM d, yyyy" becomes "MMMM d, yyyy" and then "MMM d, yyyy"; `trimmed` below removes
    // anything left at the ends.
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDateTime when = toDateTime(saved);
    return QStringLiteral("Autosaved ") + locale.toString(when.date(), format.trimmed()) + u' ' +
           locale.toString(when.time(), QLocale::ShortFormat);
}

}  // namespace RecoveryTexts

namespace PasteAttributesChoices {

// The order is significant: `PasteAttributesSheet::refresh` pairs check box i with entry i of this
// table.
const std::array<Choice, 5>& choices() {
    static const std::array<Choice, 5> table{{
        {u"Position, scale, crop, Ken Burns", AttributeSet::transform},
        {u"Color grade", AttributeSet::grade},
        {u"Sound settings (volume, fades, EQ, dynamics, keyframes)", AttributeSet::audio},
        {u"Speed", AttributeSet::speed},
        {u"Transition", AttributeSet::transition},
    }};
    return table;
}

QString line(const std::optional<Clip>& source, std::size_t selected) {
    // With no copied clip, the text asks for a copy, and `Shortcuts::expand` fills in the `{copy}`
    // placeholder.
    if (!source) return Shortcuts::expand(u"Copy a clip first ({copy}).");
    return QStringLiteral("From “") + QString::fromStdString(source->name) + QStringLiteral("” onto ") +
           QString::number(selected) + QStringLiteral(" selected clip(s):");
}

}  // namespace PasteAttributesChoices

}  // namespace orv
