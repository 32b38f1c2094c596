// Themes, interface zoom and the built-in Help.
#include <QSettings>

#include <set>

#include "shell/KitIdentity.h"
#include "shell/OrvHelp.h"
#include "shell/TAVOHelp.h"
#include "tools/selftest/OrvSelfTest.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOSettings.h"
#include "widgets/TAVOTheme.h"
#include "widgets/TAZoom.h"

namespace orv::OrvSelfTest {

// Switches the shared theme and zoom settings; the sandbox writes the stored values back when the
// run closes.
void themeZoom(CTest& t) {
    CTest::header("Themes and interface zoom");
    const bool sab = sabotage();
    TAVOSettings& settings = TAVOSettings::shared();
    const std::vector<TAVOTheme>& themes = TAVOThemes::builtIn();

    QStringList names;
    for (const TAVOTheme& theme : themes) names << theme.name;
    // Sabotage expects seven themes, so this check fails.
    t.check(themes.size() == (sab ? 7u : 6u), "six themes: " + names.join(QStringLiteral(", ")).toStdString());

    std::set<std::string> fingerprints;
    // Each theme's accent is reduced to r + 10g + 100b at three decimals. Six distinct values mean
    // six different tints; a throw counts as a light chrome and is reported as a failure.
    for (const TAVOTheme& theme : themes) {
        bool light = false;
        try {
            settings.setThemeID(theme.id);
            const ChromeTheme chrome = OV::chrome();
            const RGB& accent = chrome.accent();
            fingerprints.insert(selftest::format("%.3f", accent.r + 10 * accent.g + 100 * accent.b));
            light = chrome.isLight();
        } catch (...) {
            light = true;
        }
        if (light) t.fail("theme " + theme.name.toStdString() + " keeps the chrome controls dark-on-light consistent");
    }
    t.check(fingerprints.size() == 6, "every theme tints the knobs, faders and meters differently");

    // Leaves Rose Gold as the current theme for anything that runs later.
    t.run("choosing Rose Gold changes the current theme (feminine family)", [&] {
        settings.setThemeID(QStringLiteral("rose-gold"));
        return TAVOKitHost::currentTheme().name == QStringLiteral("Rose Gold") &&
               OV::chrome().family() == ChromeTheme::Family::feminine;
    });

    // Each stored zoom lies inside the range, so it must read back unchanged; sabotage expects
    // 0.95 for the 0.85 setting.
    t.run("interface zoom stays between 85% and 200%", [&] {
        std::vector<double> readings;
        for (const double stored : {2.0, 0.85, 1.3}) {
            settings.setZoom(stored);
            readings.push_back(TAZoom::current(settings.zoomNumber()));
        }
        return readings == std::vector<double>{2.0, sab ? 0.95 : 0.85, 1.3};
    });
}

void help(CTest& t) {
    CTest::header("Built-in Help");
    const QList<TAVOHelpTopic>& topics = OrvHelp::topics();

    t.run("four tutorials, every tool and the shortcuts are in Help", [&] {
        QSet<QString> ids;
        for (const TAVOHelpTopic& topic : topics) ids.insert(topic.id);
        for (const char* wanted : {"tutorial-first-edit", "tutorial-music-video", "tutorial-interview",
                                   "tutorial-vertical", "shortcuts", "tools"})
            if (!ids.contains(QString::fromLatin1(wanted))) return false;
        return true;
    });

    // The "tiktok" search must rank the vertical tutorial first, not merely include it.
    t.run("Help search finds tools, captions and the vertical tutorial", [&] {
        const KitIdentity identity = orvanelIdentity();
        auto finds = [&](const char* query, const char* topicID) {
            for (const TAVOHelpTopic& topic : TAVOHelp::search(QString::fromLatin1(query), identity))
                if (topic.id == QLatin1String(topicID)) return true;
            return false;
        };
        if (!finds("ripple", "tools") || !finds("srt", "captions")) return false;
        const QList<TAVOHelpTopic> vertical = TAVOHelp::search(QStringLiteral("tiktok"), identity);
        return !vertical.isEmpty() && vertical.first().id == QStringLiteral("tutorial-vertical");
    });

    // All titles and bodies joined into one string, which the next two checks search.
    QString text;
    for (const TAVOHelpTopic& topic : topics) text += topic.title + topic.body;

    // Every occurrence of the full phrase is removed first, so any remaining bare use of the name
    // fails the check.
    t.run("no bare “Tavolan” anywhere in Help", [&] {
        QString rest = text;
        rest.remove(QStringLiteral("Tavolan Software Online"), Qt::CaseSensitive);
        return !rest.contains(QStringLiteral("Tavolan"), Qt::CaseSensitive);
    });

    // Each tool must appear as "Name (Key)", for example "Blade (B)". Every missing tool is its
    // own failure, and the summary check fails as well.
    static constexpr std::array<std::pair<const char*, const char*>, 7> tools{
        {{"Select", "A"}, {"Blade", "B"}, {"Ripple", "R"}, {"Roll", "N"}, {"Slip", "Y"}, {"Slide", "U"}, {"Trim", "T"}}};
    bool all = true;
    for (const auto& [name, key] : tools) {
        const QString entry = QString::fromLatin1(name) + QStringLiteral(" (") + QString::fromLatin1(key) + QLatin1Char(')');
        if (!text.contains(entry, Qt::CaseSensitive)) {
            all = false;
            t.fail(std::string("Help explains the ") + name + " tool");
        }
    }
    t.check(all, "Help explains all " + std::to_string(tools.size()) + " timeline tools with their keys");
}

}  // namespace orv::OrvSelfTest
