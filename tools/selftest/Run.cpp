// The self-test's driver: sandbox, groups in order, time and result lines.
#include <QCoreApplication>
#include <QSettings>

#include <chrono>
#include <exception>

#include "model/AppFolders.h"
#include "tools/selftest/OrvSelfTest.h"
#include "widgets/TAVOSettings.h"

namespace orv::OrvSelfTest {

// Drives the whole self-test. run opens a Sandbox that points the application folders at a fresh
// temporary directory and remembers the stored theme and zoom settings, then runs thirteen check
// groups in a fixed order, each wrapped so a throw outside its checks becomes one failure and the
// next group still runs. The groups that touch files get the sandbox folder. At the end it prints
// the elapsed time and CTest's result line, closes the sandbox to restore the two settings and
// delete the folder, and returns CTest's status; sabotage reads the --sabotage flag once and the
// groups consult it.
bool sabotage() {
    // The static is initialised once on first call, so the flag is read from the command line only
    // once per process.
    static const bool value = [] {
        // With no QCoreApplication there are no arguments to read, so sabotage stays off.
        if (QCoreApplication::instance() == nullptr) return false;
        return QCoreApplication::arguments().contains(QStringLiteral("--sabotage"));
    }();
    return value;
}

namespace {

// An absent key comes back as nullopt rather than a default value, so restore can tell "was never
// set" from "was set".
std::optional<QVariant> stored(const QString& key) {
    QSettings& store = TAVOSettings::shared().store();
    if (!store.contains(key)) return std::nullopt;
    return store.value(key);
}

void restore(const QString& key, const std::optional<QVariant>& value) {
    QSettings& store = TAVOSettings::shared().store();
    // A key that was absent before the run is removed, not written with an empty value, so the
    // settings end as they began.
    if (value)
        store.setValue(key, *value);
    else
        store.remove(key);
    // The store is flushed at once so the restored values reach disk before the process ends.
    store.sync();
}

}  // namespace

Sandbox Sandbox::open() {
    Sandbox sandbox;
    std::error_code ignored;
    // A fresh Uuid in the folder name keeps runs from sharing or clobbering each other's files;
    // errors only land in ignored.
    sandbox.folder_ = std::filesystem::temp_directory_path(ignored) / ("tavo-orvanel-selftest-" + Uuid::make().text());
    std::filesystem::create_directories(sandbox.folder_, ignored);
    // From here on AppFolders resolves under the sandbox's Support folder until close resets the
    // override.
    AppFolders::baseOverride() = sandbox.folder_ / "Support";
    try {
        std::filesystem::create_directories(AppFolders::support(), ignored);
    } catch (...) {
    }
    // Theme and zoom are captured before any group runs, so whatever the groups store under these
    // keys is undone at close.
    sandbox.theme_ = stored(TAVOSettings::themeKey);
    sandbox.zoom_ = stored(TAVOSettings::zoomKey);
    return sandbox;
}

// The settings are restored before the override is reset, and the folder is removed with errors
// ignored.
void Sandbox::close() {
    restore(TAVOSettings::themeKey, theme_);
    restore(TAVOSettings::zoomKey, zoom_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    AppFolders::baseOverride().reset();
}

int run() {
    CTest t;
    CTest::line("TAVO Orvanel self-test");
    if (sabotage()) CTest::line("(SABOTAGE MODE: some expected values are deliberately wrong — this run MUST report failures)");
    Sandbox sandbox = Sandbox::open();
    // The reference stays valid because sandbox lives until the end of run.
    const std::filesystem::path& folder = sandbox.folder();
    const auto started = std::chrono::steady_clock::now();

    // A group that throws outside its checks is one failure under its own
    // name; the run goes on with the next group.
    auto group = [&t](const char* name, auto&& body) {
        try {
            body();
        } catch (const std::exception& error) {
            t.fail(std::string(name) + " stopped: " + error.what());
        } catch (...) {
            t.fail(std::string(name) + " stopped");
        }
    };
    group("time", [&] { time(t); });
    group("editOps", [&] { editOps(t); });
    group("threeAndLinks", [&] { threeAndLinks(t); });
    group("transitionsPixels", [&] { transitionsPixels(t); });
    group("colorPixels", [&] { colorPixels(t); });
    group("scopes", [&] { scopes(t); });
    group("audioMix", [&] { audioMix(t, folder); });
    group("exports", [&] { exports(t, folder); });
    group("captions", [&] { captions(t, folder); });
    group("saveReopen", [&] { saveReopen(t, folder); });
    group("undoRedo", [&] { undoRedo(t, folder); });
    group("themeZoom", [&] { themeZoom(t); });
    group("help", [&] { help(t); });

    // Elapsed time spans only the groups, measured on the steady clock so wall-clock changes don't
    // affect it.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    CTest::line(selftest::format("Time: %.1f s", seconds));
    CTest::line(t.resultLine());
    // The sandbox is closed only after the result line is printed; it is not closed if something
    // above throws out of run.
    sandbox.close();
    return t.status();
}

}  // namespace orv::OrvSelfTest
