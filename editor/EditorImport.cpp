// Import: files are probed (and their waveform peaks made) on the job queue,
// then the new ones join the bin as one undoable step on the main thread,
// with thumbnails, automatic proxies for large movies and one alert listing
// the files that failed. Also the thumbnail and peak requests, the missing
// media list and removing media from the bin.
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>

#include "editor/EditorModel.h"
#include "editor/UserTexts.h"
#include "engine/AudioCache.h"
#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/ThumbCache.h"
#include "model/TextEncoding.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t proxyAboveSide = 1920;  // pixels: larger movies get a proxy on import

// Path texts compare under Unicode canonical equivalence (composed and
// decomposed accents name the same file for the user).
std::string canonical(const std::string& path) {
    return QString::fromStdString(path).normalized(QString::NormalizationForm_C).toStdString();
}

std::string notUTF8Message(const fs::path& url) {
    return "\"" + QString::fromUtf8(url.filename().string()).toStdString() +
           "\" has a name that is not UTF-8 text, which a project file cannot hold. Rename it and import it again.";
}

// First every type the importer takes: the panel opens on its first set and
// hides what that set leaves out, and typed names of hidden files are dropped
// without a word.
std::vector<FileTypes> mediaFileTypes() {
    std::vector<std::string> every = MediaProbe::videoExts();
    every.insert(every.end(), MediaProbe::audioExts().begin(), MediaProbe::audioExts().end());
    every.insert(every.end(), MediaProbe::imageExts().begin(), MediaProbe::imageExts().end());
    return {FileTypes{"Movies, sound files and pictures", std::move(every)},
            FileTypes{"Movies", MediaProbe::videoExts()}, FileTypes{"Sound files", MediaProbe::audioExts()},
            FileTypes{"Pictures", MediaProbe::imageExts()}};
}

// Makes the item's waveform peaks unless `stopped` answers true while its
// sound is first decoded (the controller is going away: quitting never waits
// for a long file).
void makePeaks(const MediaItem& item, const std::function<bool()>& stopped) {
    if (!item.hasAudio || !AudioCache::shared().source(item.path, nullptr, stopped)) return;
    AudioCache::shared().peaks(item);
}

}  // namespace

void EditorModel::importPanel() {
    OpenPanelRequest request;
    request.message = "Choose movies, sound files and pictures to bring into Orvanel";
    request.fileTypes = mediaFileTypes();
    request.multipleSelection = true;
    std::vector<fs::path> chosen = host_->runOpenPanel(request);
    if (!chosen.empty()) importFiles(std::move(chosen));
}

void EditorModel::importFiles(std::vector<fs::path> urls, ImportCompletion completion) {
    const auto count = static_cast<long long>(urls.size());
    setBusy("Importing " + std::to_string(count) + " file" + UserTexts::plural(count) + "…");
    jobQueue_->async([urls = std::move(urls), completion = std::move(completion), back = reply(),
                      stopped = jobStopCheck()]() mutable {
        std::vector<MediaItem> probed;
        std::vector<std::string> failures;
        for (const fs::path& url : urls) {
            if (stopped()) return;
            if (!TextEncoding::isUTF8(url.string())) {
                failures.push_back(notUTF8Message(url));
                continue;
            }
            try {
                probed.push_back(MediaProbe::probe(url.string()));
            } catch (const std::exception& error) {
                failures.push_back(error.what());
            }
        }
        // Made now, so the bin finds the waveform ready.
        for (const MediaItem& item : probed) makePeaks(item, stopped);
        back([probed = std::move(probed), failures = std::move(failures),
              completion = std::move(completion)](EditorModel& model) mutable {
            model.finishImport(std::move(probed), failures, completion);
        });
    });
}

void EditorModel::finishImport(std::vector<MediaItem> probed, const std::vector<std::string>& failures,
                               const ImportCompletion& completion) {
    setBusy(std::nullopt);
    std::unordered_set<std::string> known;
    for (const MediaItem& item : doc_.project.media) known.insert(canonical(item.path));
    std::vector<MediaItem> added;
    for (MediaItem& item : probed)
        if (!known.contains(canonical(item.path))) added.push_back(std::move(item));

    if (!added.empty()) {
        const auto count = static_cast<long long>(added.size());
        edit("Import " + std::to_string(count) + " item" + UserTexts::plural(count), false, true, [&added](Project& p) {
            for (const MediaItem& item : added) p.media.push_back(item);
        });
    }
    for (const MediaItem& item : added) requestThumbs(item);
    if (timeline_.autoProxies) {
        for (const MediaItem& item : added)
            if (item.kind == MediaKind::video && (item.width > proxyAboveSide || item.height > proxyAboveSide))
                makeProxy(item.id);
    }
    if (!failures.empty()) {
        std::string message;
        for (const std::string& failure : failures) message += (message.empty() ? "" : "\n") + failure;
        raiseAlert("Some files were not imported", message);
    }
    if (completion) {
        std::vector<Uuid> ids;
        ids.reserve(added.size());
        for (const MediaItem& item : added) ids.push_back(item.id);
        completion(ids);
    }
}

void EditorModel::requestThumbs(const MediaItem& item) {
    const auto redraw = [](EditorModel& model) { model.setThumbsVersion(model.thumbsVersion() + 1); };
    ThumbCache::shared().request(item, [back = reply(), redraw] { back(redraw); });
    if (!item.hasAudio || AudioCache::shared().cachedPeaks(item.path)) return;
    jobQueue_->async([item, back = reply(), redraw, stopped = jobStopCheck()] {
        makePeaks(item, stopped);
        back(redraw);
    });
}

std::vector<MediaItem> EditorModel::missingMedia() const {
    std::vector<MediaItem> missing;
    for (const MediaItem& item : doc_.project.media) {
        std::error_code ignored;
        if (!fs::exists(item.path, ignored)) missing.push_back(item);
    }
    return missing;
}

void EditorModel::removeMedia(const Uuid& mediaID) {
    for (const OrvSequence& s : doc_.project.sequences) {
        for (const TrackRef& ref : s.allRefs()) {
            for (const Clip& clip : s.track(ref)->clips) {
                const Uuid* shown = clip.source.mediaID();
                if (shown && *shown == mediaID) {
                    raiseAlert("Media is in use", "Remove its clips from every sequence first.");
                    return;
                }
            }
        }
    }
    edit("Remove Media", false, true,
         [&mediaID](Project& p) { p.media.eraseIf([&mediaID](const MediaItem& item) { return item.id == mediaID; }); });
}

}  // namespace orv
