#pragma once
// The kit's Help: the editor's manual (OrvHelp::topics), the kit's own two
// topics ("look" and "about"), the folding search and the Help menu. Plain
// data; the Help window paints what HelpViewerModel and HelpMarkup give it.
// Main thread only.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "shell/HelpTopic.h"
#include "shell/KitIdentity.h"
#include "shell/MenuModel.h"

namespace orv::TAVOHelp {

// "Themes and interface zoom": fixed.
TAVOHelpTopic lookTopic();
// "About Tavolan Software Online": built on every call from the identity.
TAVOHelpTopic aboutTopic(const KitIdentity& identity);

// `appTopics`, then lookTopic unless an id "look" is among them, then
// aboutTopic unless an id "about" is among them.
QList<TAVOHelpTopic> allTopics(const QList<TAVOHelpTopic>& appTopics, const KitIdentity& identity);
QList<TAVOHelpTopic> allTopics(const KitIdentity& identity);  // of the editor's manual

// Case- and diacritic-insensitive form of a text, independent of locale:
// "Éclair" and "eclair" fold alike.
QString fold(QStringView text);

// The query lower-cased and split at every run of Unicode white space.
QStringList queryWords(QStringView query);

// Every topic of `all` whose title, body and keywords together contain every
// word of the query (folded, as plain substrings); topics whose title holds
// at least one word come first, each group in the order of `all`. A query
// without words returns `all` unchanged.
QList<TAVOHelpTopic> search(const QList<TAVOHelpTopic>& all, QStringView query);
QList<TAVOHelpTopic> search(QStringView query, const KitIdentity& identity);  // over allTopics(identity)

// The Help menu: "<app> Help" (the help key; opens the first topic), a
// divider, one item per topic (opens that topic), a divider, the maker's
// website link.
QList<MenuEntry> menu(const QList<TAVOHelpTopic>& all, const KitIdentity& identity);

}  // namespace orv::TAVOHelp
