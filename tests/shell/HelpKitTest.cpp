// The kit's Help: topic list, folding search, page markup, viewer state,
// window frame and Help menu.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "shell/HelpMarkup.h"
#include "shell/HelpViewer.h"
#include "shell/OrvHelp.h"
#include "shell/TAVOHelp.h"

namespace orv {

// Found by argument lookup in this namespace, so a failing HelpBlock comparison prints kind and
// text; the names array follows the enum's order, heading, bullet, paragraph.
void PrintTo(const HelpBlock& b, std::ostream* os) {
    constexpr const char* kinds[] = {"heading", "bullet", "paragraph"};
    *os << kinds[static_cast<int>(b.kind)] << " \"" << b.text.toStdString() << '"';
}

namespace {

using K = HelpBlock::Kind;

// Reads literals as UTF-8 so that characters such as "→", "•" and "é" become the right QString
// text.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds a topic in field order id, title, body, keywords; keywords default to none.
TAVOHelpTopic t(const char* id, const char* title, const char* body, QStringList keywords = {}) {
    return {q(id), q(title), q(body), std::move(keywords)};
}

QStringList ids(const QList<TAVOHelpTopic>& topics) {
    QStringList out;
    for (const TAVOHelpTopic& topic : topics) out.append(topic.id);
    return out;
}

// The one kit identity every test here passes in; its name and URL appear in titles, bodies, menu
// and credit line.
const KitIdentity kit{q("TAVO Orvanel"), QUrl(q("https://tavo.online"))};

// The manual's own topics followed by the kit's look and about topics, 22 plus 2.
QList<TAVOHelpTopic> all24() { return TAVOHelp::allTopics(OrvHelp::topics(), kit); }

// ------------------------------------------------------------------ topics

TEST(HelpTopicsList, KitTopicsAreAddedOnlyWhenTheirIdsAreFree) {
    // With no topics of its own, the list holds only the kit's two, look first and about second.
    const QList<TAVOHelpTopic> none = TAVOHelp::allTopics({}, kit);
    EXPECT_EQ(ids(none), (QStringList{q("look"), q("about")}));

    const QList<TAVOHelpTopic> own{t("about", "Ours", "x"), t("a", "A", "y"), t("look", "Our look", "z")};
    // Both ids are already taken, so the list comes back unchanged, in its own order and with its
    // own titles.
    EXPECT_EQ(TAVOHelp::allTopics(own, kit), own);

    const QList<TAVOHelpTopic> lookOnly{t("look", "Our look", "z")};
    // Only "look" is taken, so "about" is added after it.
    EXPECT_EQ(ids(TAVOHelp::allTopics(lookOnly, kit)), (QStringList{q("look"), q("about")}));
    // The existing "look" topic wins over the kit's, keeping the title "Our look".
    EXPECT_EQ(TAVOHelp::allTopics(lookOnly, kit).first().title, q("Our look"));
}

TEST(HelpTopicsList, TheManualAndTheKitsTwoTopics) {
    // This overload takes the manual itself, so the count is the same 24 that all24 builds.
    EXPECT_EQ(TAVOHelp::allTopics(kit).size(), 24);
    EXPECT_EQ(ids(TAVOHelp::search(u"tiktok", kit)).first(), q("tutorial-vertical"));
}

TEST(HelpTopicsList, LookAndAboutBodies) {
    const TAVOHelpTopic look = TAVOHelp::lookTopic();
    EXPECT_EQ(look.title, q("Themes and interface zoom"));
    EXPECT_EQ(look.keywords, (QStringList{q("color"), q("colour"), q("theme"), q("zoom"), q("bigger"), q("smaller"),
                                          q("text size"), q("font size"), q("dark")}));
    EXPECT_TRUE(look.body.contains(q("Cobalt Gunmetal, Candy Red Titanium, Rose Gold, Lavender Pearl, Midnight Black "
                                     "or Brushed Gray")));
    EXPECT_TRUE(look.body.contains(q("from 85% to 200%")));
    EXPECT_TRUE(look.body.contains(q("• View → Zoom In (Ctrl++) and Zoom Out (Ctrl+−)")));
    EXPECT_TRUE(look.body.contains(q("• View → Actual Size (Ctrl+0)")));

    const TAVOHelpTopic about = TAVOHelp::aboutTopic(kit);
    EXPECT_EQ(about.title, q("About Tavolan Software Online"));
    EXPECT_EQ(about.keywords, (QStringList{q("tavo"), q("support"), q("contact"), q("website"),
                                           q("tavolan software online"), q("credits")}));
    EXPECT_EQ(about.body, q("TAVO Orvanel is made by Tavolan Software Online (TAVO).\n\n"
                            "Website, updates and support: https://tavo.online"));
    // Built on every read from the current name.
    const KitIdentity other{q("Other App"), kit.creditURL};
    // The about topic is last; a different kit name shows up at the start of its body, so the body
    // is not fixed text.
    EXPECT_TRUE(TAVOHelp::allTopics({}, other).last().body.startsWith(q("Other App is made by")));
}

// ------------------------------------------------------------------ search

TEST(HelpSearch, EmptyOrBlankQueriesListEverything) {
    const QList<TAVOHelpTopic> all = all24();
    // No-break space and ideographic space count as blank too; each blank query returns every
    // topic in its original order.
    for (const char* query : {"", " ", "   \t\n ", "\u00a0\u3000"}) EXPECT_EQ(TAVOHelp::search(all, q(query)), all) << query;
}

TEST(HelpSearch, WordsMatchAnyCaseAndAccentAsSubstrings) {
    const QList<TAVOHelpTopic> all = all24();
    EXPECT_EQ(TAVOHelp::search(all, u"Ripple"), TAVOHelp::search(all, u"ripple"));
    EXPECT_TRUE(ids(TAVOHelp::search(all, u"RIPPLE")).contains(q("tools")));

    // Results keep the list's order, so "a" comes before "b"; "c" holds neither form of the word.
    const QList<TAVOHelpTopic> accents{t("a", "Café", "x"), t("b", "plain", "cafe au lait"), t("c", "none", "tea")};
    EXPECT_EQ(ids(TAVOHelp::search(accents, u"cafe")), (QStringList{q("a"), q("b")}));
    EXPECT_EQ(ids(TAVOHelp::search(accents, u"CAFÉ")), (QStringList{q("a"), q("b")}));
    // An "e" followed by a combining accent folds to the same text as a precomposed "é".
    EXPECT_EQ(ids(TAVOHelp::search(accents, u"Cafe\u0301")), (QStringList{q("a"), q("b")}));  // decomposed accent

    // "cut" is found inside "J-cut" and "shortcuts".
    const QStringList cut = ids(TAVOHelp::search(all, u"cut"));
    // A query word matches inside longer words, not only whole words.
    for (const char* id : {"markers", "shortcuts", "tutorial-interview"}) EXPECT_TRUE(cut.contains(q(id))) << id;
}

TEST(HelpSearch, EveryWordMustMatchAndTitleMatchesComeFirst) {
    // Topics are kept only when every word is found; those with a word in the title come first,
    // then the rest, each group in list order.
    const QList<TAVOHelpTopic> topics{
        t("1", "Zoom only", "slide in the body"),  // title holds one word
        t("2", "Neither", "zoom and slide"),        // text only
        t("3", "Slide", "no other word"),           // misses "zoom"
        t("4", "Other", "slide then zoom"),         // text only
        t("5", "Both slide zoom", "-"),             // title holds both
        t("6", "Keys", "-", {q("zoom"), q("slide")}),  // keywords count too
    };
    // Traced: 1 and 5 have a word in their title and keep their order although 5 holds both words;
    // 2, 4 and 6 follow; 3 lacks "zoom" and is dropped.
    EXPECT_EQ(ids(TAVOHelp::search(topics, u"zoom slide")), (QStringList{q("1"), q("5"), q("2"), q("4"), q("6")}));
    // Extra white space and word order do not change the result.
    EXPECT_EQ(ids(TAVOHelp::search(topics, u"  slide\tzoom ")), ids(TAVOHelp::search(topics, u"zoom slide")));
    // Duplicate words change nothing.
    EXPECT_EQ(ids(TAVOHelp::search(topics, u"zoom zoom")), (QStringList{q("1"), q("5"), q("2"), q("4"), q("6")}));
    // A single missing word empties the result even when others match.
    EXPECT_TRUE(TAVOHelp::search(topics, u"zoom nothere").isEmpty());
    // The words are searched in title, body and keywords joined by line ends and spaces,
    // so no word is found across two of them.
    EXPECT_TRUE(TAVOHelp::search({t("x", "ab", "cd")}, u"bc").isEmpty());
}

TEST(HelpSearch, QueryWordsSplitAtUnicodeWhiteSpace) {
    // Splits at no-break space, em space and line ends, lowercases, and keeps the hyphen inside
    // "j-cut".
    EXPECT_EQ(TAVOHelp::queryWords(u" J-Cut\u00a0Ken\u2003Burns\n"), (QStringList{q("j-cut"), q("ken"), q("burns")}));
    EXPECT_TRUE(TAVOHelp::queryWords(u"").isEmpty());
    // Case and accents fold away, so both spellings give the same folded text.
    EXPECT_EQ(TAVOHelp::fold(u"ÉCLAIR Straße"), TAVOHelp::fold(u"eclair straße"));
}

// ------------------------------------------------------------------ markup

TEST(HelpMarkup, LinesBecomeHeadingsBulletsAndParagraphs) {
    // "## " makes a heading, "• " a bullet, anything else a paragraph; blank lines give no block.
    EXPECT_EQ(HelpMarkup::blocks(u"## Title\n\n• point\nplain text"),
              (QList<HelpBlock>{{K::heading, q("Title")}, {K::bullet, q("point")}, {K::paragraph, q("plain text")}}));
    // Leading and trailing white space, including a no-break space, is trimmed before the markers
    // are checked.
    EXPECT_EQ(HelpMarkup::blocks(u"   ## Indented\n\t• tabbed \u00a0"),
              (QList<HelpBlock>{{K::heading, q("Indented")}, {K::bullet, q("tabbed")}}));
    // A marker with no space after it, a third "#", a bare "##", numbers and dashes are all plain
    // paragraphs.
    EXPECT_EQ(HelpMarkup::blocks(u"##Letter\n### three\n##\n•no space\n1. numbered\n- dash"),
              (QList<HelpBlock>{{K::paragraph, q("##Letter")},
                                {K::paragraph, q("### three")},
                                {K::paragraph, q("##")},
                                {K::paragraph, q("•no space")},
                                {K::paragraph, q("1. numbered")},
                                {K::paragraph, q("- dash")}}));
    EXPECT_TRUE(HelpMarkup::blocks(u"").isEmpty());
    EXPECT_TRUE(HelpMarkup::blocks(u"\n \n\t\n").isEmpty());
    // Markup-looking text is shown as it stands.
    EXPECT_EQ(HelpMarkup::blocks(u"<b>bold</b> & \"quotes\" → ←"),
              (QList<HelpBlock>{{K::paragraph, q("<b>bold</b> & \"quotes\" → ←")}}));
}

// Each line of every body that starts with a marker and its space must give exactly one block of
// the matching kind.
TEST(HelpMarkup, EveryBulletAndHeadingOfTheManualParses) {
    for (const TAVOHelpTopic& topic : all24()) {
        for (const QString& line : topic.body.split(u'\n')) {
            const QList<HelpBlock> b = HelpMarkup::blocks(line);
            if (line.startsWith(q("## "))) {
                ASSERT_EQ(b.size(), 1);
                EXPECT_EQ(b[0].kind, K::heading);
            } else if (line.startsWith(q("• "))) {
                ASSERT_EQ(b.size(), 1);
                EXPECT_EQ(b[0].kind, K::bullet);
            }
        }
    }
}

// ------------------------------------------------------------------ viewer

TEST(HelpViewer, OpensOnTheAskedTopicOrTheFirst) {
    // Builds a viewer on all 24 topics and reads the title of the page it opens on.
    const auto title = [](std::optional<QString> initial) {
        return HelpViewerModel(all24(), std::move(initial)).current()->title;
    };
    // "start" is the first topic, so no asked id and an unknown id both open on the welcome page.
    EXPECT_EQ(title(std::nullopt), q("Welcome to TAVO Orvanel"));
    EXPECT_EQ(title(q("look")), q("Themes and interface zoom"));
    EXPECT_EQ(title(q("start")), q("Welcome to TAVO Orvanel"));
    EXPECT_EQ(title(q("no-such-topic")), q("Welcome to TAVO Orvanel"));
    EXPECT_EQ(title(q("credits")), q("Acknowledgements"));
}

// Selecting a topic pins the page; a later query that leaves it out of the results does not move
// the page.
TEST(HelpViewer, AClickedTopicStaysWhileTheSearchHidesIt) {
    HelpViewerModel viewer(all24(), q("start"));
    viewer.select(q("transitions"));
    viewer.setQuery(q("srt"));
    EXPECT_EQ(viewer.current()->id, q("transitions"));
    EXPECT_FALSE(ids(viewer.results()).contains(q("transitions")));
    // Rows mark the current topic only when it is among the results, so here no row is marked.
    for (const HelpViewerModel::Row& row : viewer.rows()) EXPECT_FALSE(row.current);
    // Results are not empty, so no empty-list text is shown.
    EXPECT_TRUE(viewer.emptyText().isEmpty());

    viewer.select(q("captions"));
    int currentRows = 0;
    // "captions" is among the "srt" results, so selecting it marks exactly one row.
    for (const HelpViewerModel::Row& row : viewer.rows()) {
        currentRows += row.current;
        if (row.current) {
            EXPECT_EQ(row.id, q("captions"));
        }
    }
    EXPECT_EQ(currentRows, 1);
}

// With nothing chosen, the page is the first result of the current query.
TEST(HelpViewer, WithoutAnAskedTopicThePageFollowsTheBestResult) {
    HelpViewerModel viewer(all24(), std::nullopt);
    viewer.setQuery(q("tiktok"));
    EXPECT_EQ(viewer.current()->id, q("tutorial-vertical"));
    // A row carries id, title and whether it is the current page.
    EXPECT_EQ(viewer.rows().first(), (HelpViewerModel::Row{q("tutorial-vertical"), q("Tutorial 4: Vertical video for "
                                                                                      "Instagram and TikTok"),
                                                           true}));

    // An unknown asked-for id also falls back to the best result.
    HelpViewerModel unknown(all24(), q("gone"));
    unknown.setQuery(q("srt"));
    EXPECT_EQ(unknown.current()->id, unknown.results().first().id);
}

TEST(HelpViewer, NothingFoundKeepsTheQueryAsTypedAndThePageAsItWas) {
    HelpViewerModel viewer(all24(), q("color"));
    viewer.setQuery(q("XyZ qq"));
    EXPECT_TRUE(viewer.results().isEmpty());
    EXPECT_TRUE(viewer.rows().isEmpty());
    // The empty text quotes the query as typed, capitals and spaces kept, not in its folded form.
    EXPECT_EQ(viewer.emptyText(), q("Nothing found for \"XyZ qq\"."));
    // The page stays on the topic asked for at construction even though no result shows it.
    EXPECT_EQ(viewer.current()->id, q("color"));

    HelpViewerModel fresh(all24(), std::nullopt);
    fresh.setQuery(q("XyZ"));
    // With no result and nothing ever chosen there is no page at all.
    EXPECT_FALSE(fresh.current());  // nothing was ever chosen
    HelpViewerModel unknown(all24(), q("gone"));
    unknown.setQuery(q("XyZ"));
    EXPECT_FALSE(unknown.current());
}

TEST(HelpViewer, CreditLineNamesTheMakerAndItsBareAddress) {
    // The credit line shows the address with its scheme removed.
    EXPECT_EQ(HelpViewerModel::creditLine(kit), q("by Tavolan Software Online (TAVO) · tavo.online"));
}

// ------------------------------------------------------------------ menu and window

TEST(HelpMenu, ListsTheHelpItemEveryTopicAndTheWebsite) {
    const QList<TAVOHelpTopic> all = all24();
    const QList<MenuEntry> menu = TAVOHelp::menu(all, kit);
    // 28 entries: help action, divider, the 24 topics, divider, website link.
    ASSERT_EQ(menu.size(), 28);
    EXPECT_EQ(menu[0], (MenuEntry{MenuEntry::Kind::action, q("TAVO Orvanel Help"), KeyAction::help, std::nullopt, {}}));
    EXPECT_EQ(menu[1].kind, MenuEntry::Kind::divider);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(menu[2 + i].title, all[i].title);
        EXPECT_EQ(menu[2 + i].topicId, all[i].id);
        // Topic entries carry no shortcut; only the first entry is bound to a key action.
        EXPECT_FALSE(menu[2 + i].shortcut);
    }
    EXPECT_EQ(menu[2].title, q("Welcome to TAVO Orvanel"));
    EXPECT_EQ(menu[25].title, q("About Tavolan Software Online"));
    EXPECT_EQ(menu[26].kind, MenuEntry::Kind::divider);
    // The website entry is a link to the kit's credit URL and has neither action nor topic id.
    EXPECT_EQ(menu[27], (MenuEntry{MenuEntry::Kind::link, q("Tavolan Software Online Website"), std::nullopt,
                                   std::nullopt, kit.creditURL}));
}

TEST(HelpWindow, TitleAndFirstFrame) {
    EXPECT_EQ(HelpWindowFrame::title(kit), q("TAVO Orvanel Help"));
    const QRect screen(0, 0, 1920, 1080);
    // With nothing remembered, the 860×600 default is centred: (1920−860)/2 = 530 and (1080−600)/2
    // = 240.
    EXPECT_EQ(HelpWindowFrame::initialFrame(std::nullopt, {screen}, screen), QRect(530, 240, 860, 600));
    // Centring uses the given screen's origin: 1920 + (2560−860)/2 = 2770 and (1440−600)/2 = 420.
    EXPECT_EQ(HelpWindowFrame::centred({860, 600}, QRect(1920, 0, 2560, 1440)), QRect(2770, 420, 860, 600));
}

TEST(HelpWindow, RememberedFrameIsReusedWhileItStaysReachable) {
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    const auto frame = [&](QRect remembered, QList<QRect> screens) {
        return HelpWindowFrame::initialFrame(remembered, screens, left);
    };
    const QRect centredDefault(530, 240, 860, 600);
    // A remembered frame wholly on a present screen is used as it is.
    EXPECT_EQ(frame({100, 80, 900, 700}, {left}), QRect(100, 80, 900, 700));
    EXPECT_EQ(frame({2000, 100, 900, 700}, {left, right}), QRect(2000, 100, 900, 700));
    // Its screen is gone: back to the default, centred.
    EXPECT_EQ(frame({2000, 100, 900, 700}, {left}), centredDefault);
    // Only a sliver on screen is not enough to grab it.
    EXPECT_EQ(frame({1900, 100, 900, 700}, {left}), centredDefault);
    EXPECT_EQ(frame({1800, 100, 900, 700}, {left}), QRect(1800, 100, 900, 700));
    // Smaller than the viewer's minimum: grown; larger than its screen: shrunk.
    EXPECT_EQ(frame({10, 10, 300, 200}, {left}), QRect(10, 10, 680, 440));
    // Shrunk to the 1280×1024 right screen it mostly lies on, keeping its top-left corner.
    EXPECT_EQ(frame({2000, 0, 3000, 2000}, {left, right}), QRect(2000, 0, 1280, 1024));
    // Never with its title bar above or left of its screen.
    EXPECT_EQ(frame({-50, -30, 900, 700}, {left}), QRect(0, 0, 900, 700));
    // An empty remembered frame counts as none.
    EXPECT_EQ(HelpWindowFrame::initialFrame(QRect(), {left}, left), centredDefault);
}

TEST(HelpWindow, FrameIsKeptUnderItsAutosaveName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(q("settings.ini"));
    {
        // This QSettings is destroyed at the end of the block, so the saved frame is written to
        // the file before the second object reads it.
        QSettings settings(path, QSettings::IniFormat);
        // Nothing has been saved yet, so load gives no frame.
        EXPECT_FALSE(HelpWindowFrame::load(settings));
        HelpWindowFrame::save(settings, QRect(12, 34, 900, 650));
    }
    QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(HelpWindowFrame::load(settings), QRect(12, 34, 900, 650));
    EXPECT_TRUE(settings.contains(q("TAVOHelpWindow")));
    // A value that is not a rectangle, or a rectangle with a negative width, loads as no frame.
    settings.setValue(q("TAVOHelpWindow"), q("not a frame"));
    EXPECT_FALSE(HelpWindowFrame::load(settings));
    settings.setValue(q("TAVOHelpWindow"), QRect(0, 0, -5, 10));
    EXPECT_FALSE(HelpWindowFrame::load(settings));
}

}  // namespace
}  // namespace orv
