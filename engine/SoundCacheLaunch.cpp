/*
 * Picks one byte budget and trims both sound caches to it. diskSpace asks the filesystem about a
 * folder, and budgetFor turns that answer into the budget. trim then applies the budget to the mix
 * cache and then the audio cache, logging each cache that lost files.
 */
#include "engine/SoundCacheLaunch.h"

#include <system_error>

#include "engine/AudioCache.h"
#include "engine/EngineLog.h"
#include "engine/Stems.h"
#include "model/AppFolders.h"

namespace orv::SoundCacheLaunch {

std::uint64_t budgetFor(std::uint64_t capacityBytes, std::uint64_t availableBytes) {
    // For example, a 500 GB disk with 40 GB free is under its 50 GB tenth, so each cache gets
    // lowSpaceBudgetBytes.
    return availableBytes < capacityBytes / 10 ? lowSpaceBudgetBytes : budgetBytes;
}

std::optional<DiskSpace> diskSpace(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    // A failure gives nothing instead of an exception, so trimAtLaunch falls back to budgetBytes.
    if (error) return std::nullopt;
    return DiskSpace{space.capacity, space.available};
}

Outcome trim(std::uint64_t budgetBytes) {
    const auto report = [](const char* name, const SoundCaches::TrimOutcome& outcome) {
        if (outcome.removedFiles > 0)
            qCInfo(lcEngine) << "sound cache:" << name << "trimmed by" << outcome.removedFiles << "files,"
                             << outcome.removedBytes / (1024 * 1024) << "MB;" << outcome.keptBytes / (1024 * 1024)
                             << "MB kept";
    };
    Outcome outcome;
    outcome.budgetBytes = budgetBytes;
    // Both caches get the budget decided before either trim, so room freed here does not change
    // the second trim.
    outcome.mixCache = Mixer::trimStemFiles(budgetBytes);
    report("Mix Cache", outcome.mixCache);
    outcome.audioCache = AudioCache::shared().trim(budgetBytes);
    report("Audio Cache", outcome.audioCache);
    return outcome;
}

Outcome trimAtLaunch(const SpaceCheck& space) {
    // Both caches live in the support folder, on one disk.
    const std::optional<DiskSpace> found = space(AppFolders::support());
    return trim(found ? budgetFor(found->capacityBytes, found->availableBytes) : budgetBytes);
}

}  // namespace orv::SoundCacheLaunch
