#include <gtest/gtest.h>

#include <QRegularExpression>

#include "QtPrinters.h"
#include "shell/TAVOAbout.h"

namespace orv {
namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

const KitIdentity kit{q("TAVO Orvanel"), QUrl(q("https://tavo.online"))};

TEST(About, VersionLine) {
    EXPECT_EQ(TAVOAbout::version(q("2.3"), q("45")), q("Version 2.3 (45)"));
    // A missing version falls back to 1.0, while the build number is still shown.
    EXPECT_EQ(TAVOAbout::version(QVariant(), q("45")), q("Version 1.0 (45)"));
    EXPECT_EQ(TAVOAbout::version(QVariant(), QVariant()), q("Version 1.0"));
    // Only text values count, so a numeric version gives the fallback 1.0.
    EXPECT_EQ(TAVOAbout::version(QVariant(2.3), QVariant()), q("Version 1.0"));  // a number is not text
    // A numeric build number is dropped, leaving just the version.
    EXPECT_EQ(TAVOAbout::version(q("2.3"), QVariant(45)), q("Version 2.3"));
    // This build: the project's version, a build number only when one was given.
    EXPECT_TRUE(QRegularExpression(q("^Version \\d+(\\.\\d+)+( \\(.+\\))?$")).match(TAVOAbout::version()).hasMatch())
        << TAVOAbout::version().toStdString();
}

TEST(About, CopyrightLineCarriesTheYearWithoutSeparator) {
    EXPECT_EQ(TAVOAbout::copyrightLine(QDate(2025, 12, 31)), q("© 2025 Tavolan Software Online"));
    // A five-digit year is printed without a thousands separator.
    EXPECT_EQ(TAVOAbout::copyrightLine(QDate(12345, 1, 1)), q("© 12345 Tavolan Software Online"));
    EXPECT_EQ(TAVOAbout::copyrightLine(),
              q("© ") + QString::number(QDate::currentDate().year()) + q(" Tavolan Software Online"));
}

TEST(About, WindowTextsAndApplicationMenu) {
    EXPECT_EQ(TAVOAbout::windowTitle(kit), q("About TAVO Orvanel"));
    EXPECT_EQ(TAVOAbout::makerLine(), q("by Tavolan Software Online (TAVO)"));
    // The link text is the host of creditURL, without its scheme.
    EXPECT_EQ(TAVOAbout::linkText(kit), q("tavo.online"));
    EXPECT_TRUE(TAVOAbout::extraLines().isEmpty());
    EXPECT_EQ(TAVOAbout::windowContentSize, QSize(440, 380));
    EXPECT_EQ(TAVOAbout::minimumViewSize, QSize(400, 340));

    const QList<MenuEntry> menu = TAVOAbout::appMenu(kit);
    ASSERT_EQ(menu.size(), 2);
    // The first entry is an action titled from the kit's appName; the second links to
    // kit.creditURL.
    EXPECT_EQ(menu[0], (MenuEntry{MenuEntry::Kind::action, q("About TAVO Orvanel"), std::nullopt, std::nullopt, {}}));
    EXPECT_EQ(menu[1], (MenuEntry{MenuEntry::Kind::link, q("Tavolan Software Online Website"), std::nullopt,
                                  std::nullopt, kit.creditURL}));
}

TEST(About, ThisProgramsIdentity) {
    EXPECT_EQ(orvanelIdentity().appName, q("TAVO Orvanel"));
    EXPECT_EQ(orvanelIdentity().creditURL, makerWebsite());
    EXPECT_EQ(makerWebsite().scheme(), q("https"));
    EXPECT_EQ(bareHost(makerWebsite()), q("tavo.online"));
}

}  // namespace
}  // namespace orv
