// The menus' mnemonics as plain data: how the letters are chosen, that they
// are unique within every menu the editor defines, and that the titles read
// as written once the mark is taken off.
#include <gtest/gtest.h>

#include <QSet>

#include "QtPrinters.h"
#include "shell/KitIdentity.h"
#include "shell/MenuMnemonics.h"
#include "shell/OrvCommands.h"
#include "shell/TAVOAbout.h"
#include "shell/TAVOHelp.h"
#include "tests/shell/ShellTestSupport.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeCommands.h"
#include "widgets/TAZoom.h"

namespace orv {
namespace {

using MenuMnemonics::assign;

// Each case lists titles in menu order and the marked texts assign must return. Worked cases: the
// first two-word title yields T to the one-word "Theme" and takes its second word's initial; "Ab"
// yields A to "A", which has no other letter, and takes b; a and A collide because case is
// ignored, so "A" stays unmarked, and so does "ä"; a literal & is doubled in the output.
TEST(MenuMnemonics, LettersAreChosenFromTheTitles) {
    struct Case {
        const char* what;
        QStringList titles;
        QStringList texts;
    };
    for (const Case& c : {
             Case{"initials", {"File", "Edit", "View"}, {"&File", "&Edit", "&View"}},
             Case{"one-word titles choose before longer ones",
                  {"TAVO Orvanel", "File", "Theme"},
                  {"TAVO &Orvanel", "&File", "&Theme"}},
             Case{"then the first free initial of a word",
                  {"Paste", "Paste Attributes…", "Select All"},
                  {"&Paste", "Paste &Attributes…", "&Select All"}},
             Case{"then the first free letter anywhere", {"Cut", "Copy"}, {"&Cut", "C&opy"}},
             Case{"a key in brackets is a word's initial",
                  {"Stop  (K)", "Step  (K)", "Slow"},
                  {"Stop  (&K)", "S&tep  (K)", "&Slow"}},
             Case{"digits count", {"25%", "200%", "Reverse"}, {"&25%", "2&00%", "&Reverse"}},
             Case{"a title takes a letter from one that has another", {"Ab", "A", "Cb"}, {"A&b", "&A", "&Cb"}},
             Case{"no letter left: no mark", {"a", "A", "ä"}, {"&a", "A", "ä"}},
             Case{"a literal ampersand stays one", {"Salt & Pepper", "Sugar"}, {"Salt && &Pepper", "&Sugar"}},
             Case{"nothing to choose from", {"", "…"}, {"", "…"}},
         }) {
        // SCOPED_TRACE prints the case's description beside any failure inside the loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(assign(c.titles), c.texts);
    }
}

// plain drops the marking & and turns && back into one &.
TEST(MenuMnemonics, PlainTitlesAndKeysReadTheMark) {
    EXPECT_EQ(MenuMnemonics::plain(QStringLiteral("Paste &Attributes…")), QStringLiteral("Paste Attributes…"));
    EXPECT_EQ(MenuMnemonics::plain(QStringLiteral("Salt && &Pepper")), QStringLiteral("Salt & Pepper"));
    EXPECT_EQ(MenuMnemonics::plain(QStringLiteral("Plain")), QStringLiteral("Plain"));
    // key returns the marked character in lower case.
    EXPECT_EQ(MenuMnemonics::key(QStringLiteral("Paste &Attributes…")), QChar(u'a'));
    EXPECT_EQ(MenuMnemonics::key(QStringLiteral("Salt && &Pepper")), QChar(u'p'));
    // Without a single & before a character, including a trailing &, key returns a null QChar.
    EXPECT_EQ(MenuMnemonics::key(QStringLiteral("Salt && Pepper")), QChar());
    EXPECT_EQ(MenuMnemonics::key(QStringLiteral("Trailing &")), QChar());
}

// The fixture supplies the controller that the command menus are built from.
class MenuDefinitions : public shelltest::ShellTest {};

// Every menu the editor defines, as its titles: the bar, the application
// menu, File … Workspace with their submenus, View and its zoom levels,
// Theme and Help.
TEST_F(MenuDefinitions, EveryMenuHasUniqueMnemonicsAndKeepsItsTitles) {
    make();
    // The identity carries the name and credit address that the application and Help menus are
    // built from.
    const KitIdentity who{TAVOKitHost::appName(), TAVOKitHost::creditURL()};
    std::vector<std::pair<QString, QStringList>> menus;
    // Dividers carry no title, so they are dropped before letters are assigned.
    const auto entries = [](const QList<MenuEntry>& list) {
        QStringList titles;
        for (const MenuEntry& e : list)
            if (e.kind != MenuEntry::Kind::divider) titles << e.title;
        return titles;
    };
    // Declared as std::function so it can call itself for submenus; a submenu is recorded under
    // "parent/title", and before its parent, because the recursive call runs first.
    const std::function<void(const QString&, const QList<CommandItem>&)> commands = [&](const QString& name,
                                                                                       const QList<CommandItem>& items) {
        QStringList titles;
        for (const CommandItem& item : items) {
            if (item.kind == CommandItem::Kind::divider) continue;
            titles << item.title;
            if (item.kind == CommandItem::Kind::submenu) commands(name + u'/' + item.title, item.items);
        }
        menus.emplace_back(name, titles);
    };
    // The bar is rebuilt in its real order: the application name, then View inserted before Clip
    // because View does not come from the command menus, then Theme and Help appended.
    QStringList bar{who.appName};
    for (const CommandMenu& menu : OrvCommands::menus(*model, ShellHooks{})) {
        if (menu.title == QLatin1String("Clip")) bar << QStringLiteral("View");
        bar << menu.title;
        commands(menu.title, menu.items);
    }
    bar << TAVOThemeCommands::menuTitle << QStringLiteral("Help");
    menus.emplace_back(QStringLiteral("the bar"), bar);
    menus.emplace_back(who.appName, entries(TAVOAbout::appMenu(who)));
    menus.emplace_back(QStringLiteral("Help"), entries(TAVOHelp::menu(TAVOHelp::allTopics(who), who)));
    QStringList themes;
    for (const ThemeMenuItem& item : TAVOThemeCommands::items()) themes << item.title;
    menus.emplace_back(TAVOThemeCommands::menuTitle, themes);
    QStringList view;
    QStringList levels;
    for (const ZoomMenuItem& item : TAZoomCommands::items())
        if (item.kind != ZoomMenuItem::Kind::divider) view << item.title;
    for (const int percent : TAZoom::levels) levels << TAZoomCommands::levelTitle(percent);
    menus.emplace_back(QStringLiteral("View"), view);
    menus.emplace_back(QStringLiteral("View/levels"), levels);
    // A lower bound: the six command menus, the Clip menu's two submenus, the bar, the
    // application, Help, Theme, View and its levels.
    ASSERT_GE(menus.size(), 13u);

    for (const auto& [name, titles] : menus) {
        SCOPED_TRACE(name.toStdString());
        // For every collected menu, assign must keep one text per title, each text must read back
        // as its title, and no key may repeat.
        const QStringList texts = assign(titles);
        ASSERT_EQ(texts.size(), titles.size());
        QSet<QChar> keys;
        int marked = 0;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(MenuMnemonics::plain(texts[i]), titles[i]);
            const QChar key = MenuMnemonics::key(texts[i]);
            // Unmarked titles are allowed here and counted only by the check below.
            if (key.isNull()) continue;
            ++marked;
            EXPECT_FALSE(keys.contains(key)) << texts[i].toStdString() << " repeats " << QString(key).toStdString();
            keys.insert(key);
        }
        // Every title gets a letter while the menu has no more titles than letters and digits.
        if (titles.size() <= 26) {
            EXPECT_EQ(marked, titles.size()) << texts.join(u'|').toStdString();
        }
    }
    // The bar's titles take the letters a user expects.
    EXPECT_EQ(assign(bar), (QStringList{"TAVO &Orvanel", "&File", "&Edit", "&View", "&Clip", "&Mark", "&Playback",
                                        "&Workspace", "&Theme", "&Help"}));
}

}  // namespace
}  // namespace orv
