#pragma once
// The launch trim of the two sound caches: "Mix Cache" and "Audio Cache" are
// each brought within one budget, least recently used first, so that the
// editor never fills the user's disk with copies it can make again. The
// budget is decided once, from the disk as the launch found it, and is the
// same for both: room the first trim frees does not loosen the second.
// Thread: any (the launch runs it in the background).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/SoundCaches.h"

namespace orv::SoundCacheLaunch {

// What each cache may keep on disk after the launch trim.
inline constexpr std::uint64_t budgetBytes = std::uint64_t{2} << 30;  // 2 GiB
// ... and when the disk has under a tenth of its size free.
inline constexpr std::uint64_t lowSpaceBudgetBytes = std::uint64_t{512} << 20;

// The budget of a cache on a disk of `capacityBytes` with `availableBytes` free.
std::uint64_t budgetFor(std::uint64_t capacityBytes, std::uint64_t availableBytes);

// A disk's size and free room, in bytes.
struct DiskSpace {
    std::uint64_t capacityBytes = 0;
    std::uint64_t availableBytes = 0;
    friend bool operator==(const DiskSpace&, const DiskSpace&) = default;
};
// The disk holding `folder`, as it is now; nothing when it cannot be asked.
using SpaceCheck = std::function<std::optional<DiskSpace>(const std::filesystem::path& folder)>;
std::optional<DiskSpace> diskSpace(const std::filesystem::path& folder);

struct Outcome {
    std::uint64_t budgetBytes = 0;  // what each cache was trimmed to
    SoundCaches::TrimOutcome mixCache;
    SoundCaches::TrimOutcome audioCache;
};

// Trims "Mix Cache", then "Audio Cache", to `budgetBytes` each; files the
// caches or any editor's readers hold are kept.
Outcome trim(std::uint64_t budgetBytes);

// The launch step: asks `space` once about the support folder's disk
// (budgetBytes when it cannot tell), then trims both caches to that budget.
Outcome trimAtLaunch(const SpaceCheck& space = diskSpace);

}  // namespace orv::SoundCacheLaunch
