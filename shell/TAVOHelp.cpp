/*
 * Assembles the Help topic list, searches it and builds the Help menu from it. The list is the
 * manual's topics, followed by the kit's "look" and "about" topics unless the manual already has
 * those ids. Search runs the query words and each topic's joined title, body and keywords through
 * the same fold(), so a word matches wherever its folded form is a substring. Matching topics are
 * returned with title hits first. No state is kept apart from the cached look topic.
 */
#include "shell/TAVOHelp.h"

#include <algorithm>

#include "registry/Shortcuts.h"
#include "shell/OrvHelp.h"

namespace orv::TAVOHelp {
namespace {

bool hasId(const QList<TAVOHelpTopic>& topics, QStringView id) {
    return std::any_of(topics.begin(), topics.end(), [&](const TAVOHelpTopic& t) { return t.id == id; });
}

// Query words never contain white space, so the newline and space separators stop a word from
// matching across the end of one field and the start of the next.
QString searchText(const TAVOHelpTopic& t) {
    return t.title + u'\n' + t.body + u'\n' + t.keywords.join(u' ');
}

}  // namespace

TAVOHelpTopic lookTopic() {
    // The static is built on the first call and copied out each time, so whatever
    // Shortcuts::expand puts in place of the braces on that call is kept for the life of the
    // process.
    static const TAVOHelpTopic topic{
        QStringLiteral("look"),
        QStringLiteral("Themes and interface zoom"),
        Shortcuts::expand(u"## Themes\n"
                          u"Choose a color theme from the Theme menu: Cobalt Gunmetal, Candy Red Titanium, "
                          u"Rose Gold, Lavender Pearl, Midnight Black or Brushed Gray. Some apps add more.\n"
                          u"\n"
                          u"## Interface zoom\n"
                          u"Make everything bigger or smaller, from 85% to 200%:\n"
                          u"• View → Zoom In ({zoomIn}) and Zoom Out ({zoomOut})\n"
                          u"• View → Actual Size ({actualSize})\n"
                          u"• View → Zoom Level to pick an exact size."),
        {QStringLiteral("color"), QStringLiteral("colour"), QStringLiteral("theme"), QStringLiteral("zoom"),
         QStringLiteral("bigger"), QStringLiteral("smaller"), QStringLiteral("text size"),
         QStringLiteral("font size"), QStringLiteral("dark")},
    };
    return topic;
}

TAVOHelpTopic aboutTopic(const KitIdentity& identity) {
    return {
        QStringLiteral("about"),
        QStringLiteral("About Tavolan Software Online"),
        identity.appName + QStringLiteral(" is made by Tavolan Software Online (TAVO).\n\n") +
            QStringLiteral("Website, updates and support: ") + identity.creditURL.toString(),
        {QStringLiteral("tavo"), QStringLiteral("support"), QStringLiteral("contact"), QStringLiteral("website"),
         QStringLiteral("tavolan software online"), QStringLiteral("credits")},
    };
}

QList<TAVOHelpTopic> allTopics(const QList<TAVOHelpTopic>& appTopics, const KitIdentity& identity) {
    // The manual's own order is kept; the kit's topics only ever go at the end.
    QList<TAVOHelpTopic> out = appTopics;
    if (!hasId(out, u"look")) out.append(lookTopic());
    if (!hasId(out, u"about")) out.append(aboutTopic(identity));
    return out;
}

QList<TAVOHelpTopic> allTopics(const KitIdentity& identity) { return allTopics(OrvHelp::topics(), identity); }

// Traced: "Éclair" decomposes to "E", a combining acute accent and "clair"; dropping the mark
// gives "Eclair", and case folding gives "eclair".
QString fold(QStringView text) {
    // Canonical decomposition splits "é" into "e" and a combining accent;
    // dropping the non-spacing marks leaves the base letters.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) bare.append(c);
    return bare.toCaseFolded();
}

QStringList queryWords(QStringView query) {
    const QString lower = query.toString().toLower();
    QStringList words;
    QString word;
    for (const QChar c : lower) {
        if (c.isSpace()) {
            // std::exchange hands the finished word to the list and leaves word empty, so runs of
            // several spaces add no empty words.
            if (!word.isEmpty()) words.append(std::exchange(word, QString()));
        } else {
            word.append(c);
        }
    }
    // The last word has no trailing space to end it, so it is flushed here.
    if (!word.isEmpty()) words.append(word);
    return words;
}

QList<TAVOHelpTopic> search(const QList<TAVOHelpTopic>& all, QStringView query) {
    QStringList words = queryWords(query);
    // An empty or all-space query skips folding and returns every topic in its original order.
    if (words.isEmpty()) return all;
    for (QString& w : words) w = fold(w);

    QList<TAVOHelpTopic> inTitle, elsewhere;
    for (const TAVOHelpTopic& t : all) {
        const QString text = fold(searchText(t));
        // Every word must occur somewhere in the joined text: "dark zoom" matches the look topic
        // because "dark" is a keyword and "zoom" is in its title.
        const bool matches = std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); });
        if (!matches) continue;
        const QString title = fold(t.title);
        // A single word in the title is enough to rank the topic first, so "dark zoom" puts the
        // look topic in inTitle.
        const bool titleHit = std::any_of(words.begin(), words.end(), [&](const QString& w) { return title.contains(w); });
        (titleHit ? inTitle : elsewhere).append(t);
    }
    // Concatenating keeps each group in the order of `all`.
    return inTitle + elsewhere;
}

QList<TAVOHelpTopic> search(QStringView query, const KitIdentity& identity) {
    return search(allTopics(identity), query);
}

QList<MenuEntry> menu(const QList<TAVOHelpTopic>& all, const KitIdentity& identity) {
    QList<MenuEntry> items;
    // Only this first item carries the help key; the topic items carry their id instead.
    items.append({MenuEntry::Kind::action, identity.appName + QStringLiteral(" Help"), KeyAction::help, {}, {}});
    items.append(MenuEntry::divider());
    for (const TAVOHelpTopic& t : all) items.append({MenuEntry::Kind::action, t.title, {}, t.id, {}});
    items.append(MenuEntry::divider());
    items.append({MenuEntry::Kind::link, QStringLiteral("Tavolan Software Online Website"), {}, {}, identity.creditURL});
    return items;
}

}  // namespace orv::TAVOHelp
