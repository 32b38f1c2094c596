#pragma once
// The menu bar's mnemonics: the letter under each title and item that
// Alt+letter (titles) or the letter alone (items of an open menu) chooses,
// as the desktop's menus have them. The letters are chosen from the titles
// as written, unique within one menu: first the initial of every one-word
// title, then for the others the first free initial of their words, then
// for whatever is left the first free letter or digit anywhere in the title;
// a title still without one takes a letter from a title that can move to
// another of its own. Only when no such chain exists does a title go
// without. Only ASCII letters and digits are chosen, so every mnemonic can
// be typed.
// Texts are Qt's menu texts: "&" marks the mnemonic, "&&" is a plain "&".
// The logic is plain; apply() on the main thread.
#include <QChar>
#include <QStringList>

class QMenu;
class QMenuBar;

namespace orv::MenuMnemonics {

// The menu texts of `titles` (one menu's titles as written, in order), each
// with its mnemonic marked; a literal "&" is doubled.
QStringList assign(const QStringList& titles);
// The title as written, without its mnemonic mark.
QString plain(const QString& menuText);
// The mnemonic of a menu text, lower-cased; null when it has none.
QChar key(const QString& menuText);

// Marks the mnemonics of the menu's items from the titles they show, and of
// its submenus', throughout. Running it again gives the same texts.
void apply(QMenu* menu);
// The bar's titles, and every menu on it.
void apply(QMenuBar* bar);

}  // namespace orv::MenuMnemonics
