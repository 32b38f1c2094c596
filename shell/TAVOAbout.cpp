/*
 * Builds the About window's texts and the application menu's first group from the kit identity and
 * this build's version macros; every function returns a fresh value and keeps no state.
 */
#include "shell/TAVOAbout.h"

namespace orv::TAVOAbout {
namespace {

// Only a QString-typed variant counts as text, so a number or an invalid variant is treated as
// absent.
bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

// An empty macro becomes an invalid QVariant, which isText rejects: short "2.3" with an empty
// build reads "Version 2.3", and with build "41" reads "Version 2.3 (41)".
QVariant textOrNothing(const char* value) {
    const QString text = QString::fromUtf8(value);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

}  // namespace

QStringList extraLines() { return {}; }

QString version(const QVariant& shortVersion, const QVariant& build) {
    const QString shortText = isText(shortVersion) ? shortVersion.toString() : QStringLiteral("1.0");
    QString line = QStringLiteral("Version ") + shortText;
    if (isText(build)) line += QStringLiteral(" (") + build.toString() + u')';
    return line;
}

QString version() { return version(textOrNothing(ORV_SHORT_VERSION), textOrNothing(ORV_BUILD_NUMBER)); }

QString copyrightLine(const QDate& today) {
    return QStringLiteral("© ") + QString::number(today.year()) + QStringLiteral(" Tavolan Software Online");
}

QString copyrightLine() { return copyrightLine(QDate::currentDate()); }

QString windowTitle(const KitIdentity& identity) { return QStringLiteral("About ") + identity.appName; }

QString makerLine() { return QStringLiteral("by Tavolan Software Online (TAVO)"); }

QString linkText(const KitIdentity& identity) { return bareHost(identity.creditURL); }

// Entries are positional: kind, title, key action, topic id, address; the About item has no key
// action and only the link carries the credit address.
QList<MenuEntry> appMenu(const KitIdentity& identity) {
    return {
        {MenuEntry::Kind::action, windowTitle(identity), {}, {}, {}},
        {MenuEntry::Kind::link, QStringLiteral("Tavolan Software Online Website"), {}, {}, identity.creditURL},
    };
}

}  // namespace orv::TAVOAbout
