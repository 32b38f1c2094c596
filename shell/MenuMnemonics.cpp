/*
 * Chooses and marks Qt menu mnemonics. words() finds each word's first typable character. assign()
 * gives each title at most one letter, unique within the list once lower-cased, in four passes:
 * one-word initials, other initials, any typable character, then a chain that moves holders to
 * other letters. It then writes the texts with "&" before the chosen character. applyTo() reads
 * the shown texts back through plain(), so texts already marked are chosen afresh, and it recurses
 * into submenus.
 */
#include "shell/MenuMnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QHash>
#include <QSet>

#include <functional>

#include <vector>

namespace orv::MenuMnemonics {
namespace {

// Only ASCII letters and digits qualify, so a title made only of accented letters or symbols
// offers no character in the first three passes.
bool typable(QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }

// Words are split on whitespace; a word with no typable character adds to count but not to
// initials, so initials can be shorter than count.
struct Words {
    int count = 0;
    QList<int> initials;  // where each word's first letter or digit is ("(K)" gives K)
};

// For "Save Project As…" this gives count 3 and initials {0, 5, 13}.
Words words(const QString& title) {
    Words w;
    bool inWord = false;
    bool found = false;
    for (int i = 0; i < title.size(); ++i) {
        if (title[i].isSpace()) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            found = false;
            ++w.count;
        }
        // found is reset at each word start, so each word records its first typable character
        // only.
        if (!found && typable(title[i])) {
            w.initials.append(i);
            found = true;
        }
    }
    return w;
}

// Separators are dropped so they take no letter and don't shift the positions that assign()
// answers by.
QList<QAction*> items(const QList<QAction*>& actions) {
    QList<QAction*> list;
    for (QAction* a : actions)
        if (!a->isSeparator()) list.append(a);
    return list;
}

void applyTo(const QList<QAction*>& actions) {
    const QList<QAction*> list = items(actions);
    QStringList titles;
    for (const QAction* a : list) titles << plain(a->text());
    const QStringList texts = assign(titles);
    for (int i = 0; i < list.size(); ++i) {
        // setText is skipped when the text is unchanged, so a repeat run leaves the actions
        // untouched.
        if (list[i]->text() != texts[i]) list[i]->setText(texts[i]);
        if (QMenu* sub = list[i]->menu()) apply(sub);
    }
}

}  // namespace

QStringList assign(const QStringList& titles) {
    const qsizetype n = titles.size();
    // Each entry is the chosen character's index in its title, or -1 while the title has none.
    std::vector<int> chosen(static_cast<std::size_t>(n), -1);
    std::vector<Words> split;
    for (const QString& t : titles) split.push_back(words(t));
    QSet<QChar> used;
    // Keys compare lower-cased, so "File" and "find" compete for f; on a clash nothing changes and
    // take returns false.
    const auto take = [&](qsizetype i, int at) {
        const QChar k = titles[i][at].toLower();
        if (used.contains(k)) return false;
        used.insert(k);
        chosen[static_cast<std::size_t>(i)] = at;
        return true;
    };
    // One-word titles have a single natural letter: they choose first.
    for (qsizetype i = 0; i < n; ++i) {
        const Words& w = split[static_cast<std::size_t>(i)];
        // Among one-word titles sharing an initial the earlier one wins; with "File" then
        // "Format", Format later falls to its first free character, o.
        if (w.count == 1 && !w.initials.isEmpty()) take(i, w.initials.front());
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (chosen[static_cast<std::size_t>(i)] >= 0) continue;
        for (const int at : split[static_cast<std::size_t>(i)].initials)
            if (take(i, at)) break;
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (chosen[static_cast<std::size_t>(i)] >= 0) continue;
        for (int at = 0; at < titles[i].size(); ++at)
            if (typable(titles[i][at]) && take(i, at)) break;
    }
    // A title still without a letter takes one from a title that can move to
    // another of its own letters (and so on down the chain), so every title
    // gets one when the letters allow.
    QHash<QChar, qsizetype> owner;
    for (qsizetype i = 0; i < n; ++i)
        if (const int at = chosen[static_cast<std::size_t>(i)]; at >= 0) owner.insert(titles[i][at].toLower(), i);
    // Depth-first search: a held key is taken only if its holder can be placed elsewhere. State
    // changes only on success, so a failed branch leaves everything as it was. tried is shared
    // down the chain, so each key is tried once per start. Example "ba", "b", "ac": first ba=b and
    // ac=a, and b is left out. Then b takes b, ba moves to a and ac moves to c.
    const std::function<bool(qsizetype, QSet<QChar>&)> place = [&](qsizetype i, QSet<QChar>& tried) {
        for (int at = 0; at < titles[i].size(); ++at) {
            const QChar k = titles[i][at].toLower();
            if (!typable(k) || tried.contains(k)) continue;
            tried.insert(k);
            const auto held = owner.constFind(k);
            if (held != owner.cend() && !place(held.value(), tried)) continue;
            owner.insert(k, i);
            chosen[static_cast<std::size_t>(i)] = at;
            return true;
        }
        return false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (chosen[static_cast<std::size_t>(i)] >= 0) continue;
        QSet<QChar> tried;
        // A title that still fails keeps -1 and its text gets no "&".
        place(i, tried);
    }

    QStringList texts;
    for (qsizetype i = 0; i < n; ++i) {
        QString text;
        const QString& title = titles[i];
        for (int at = 0; at < title.size(); ++at) {
            if (at == chosen[static_cast<std::size_t>(i)]) text += u'&';
            text += title[at];
            // A literal "&" in a title is doubled so Qt shows it instead of treating it as a mark.
            if (title[at] == u'&') text += u'&';
        }
        texts << text;
    }
    return texts;
}

// A single "&" is dropped and "&&" becomes "&", so "Cut &&& Paste" reads "Cut & Paste".
QString plain(const QString& menuText) {
    QString title;
    for (qsizetype i = 0; i < menuText.size(); ++i) {
        if (menuText[i] == u'&') {
            if (i + 1 < menuText.size() && menuText[i + 1] == u'&') {
                title += u'&';
                ++i;
            }
            continue;
        }
        title += menuText[i];
    }
    return title;
}

QChar key(const QString& menuText) {
    // The loop stops one short of the end, so a trailing lone "&" yields no key; "&&" pairs are
    // skipped whole.
    for (qsizetype i = 0; i + 1 < menuText.size(); ++i) {
        if (menuText[i] != u'&') continue;
        if (menuText[i + 1] == u'&') {
            ++i;
            continue;
        }
        return menuText[i + 1].toLower();
    }
    return {};
}

void apply(QMenu* menu) {
    if (menu) applyTo(menu->actions());
}

void apply(QMenuBar* bar) {
    if (bar) applyTo(bar->actions());
}

}  // namespace orv::MenuMnemonics
