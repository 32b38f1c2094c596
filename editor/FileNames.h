#pragma once
// File names the editor proposes in save panels, made from texts the user
// typed (project, sequence and preset names). Pure functions; any thread.
#include <string>
#include <string_view>

namespace orv::FileNames {

// `name` as one path component: "/", NUL and control characters (C0, DEL
// and C1) become "-", and leading full stops become "-" too, so the result
// is never "..", never starts with ".." and never names a hidden file.
// An empty name stays empty.
std::string component(std::string_view name);

// "s" unless `count` is exactly 1 ("1 file", "2 files").
inline std::string plural(long long count) { return count == 1 ? "" : "s"; }

}  // namespace orv::FileNames
