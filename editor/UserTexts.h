#pragma once
// Small texts the editor builds for the user from names and numbers: file
// names it proposes in save panels (from project, sequence and preset names
// the user typed), counted nouns and seconds in status lines. Pure
// functions; any thread.
#include <string>
#include <string_view>

namespace orv::UserTexts {

// `name` as one path component: "/", NUL and control characters (C0, DEL
// and C1) become "-", and leading full stops become "-" too, so the result
// is never "..", never starts with ".." and never names a hidden file.
// An empty name stays empty.
std::string fileName(std::string_view name);

// "s" unless `count` is exactly 1 ("1 file", "2 files").
inline std::string plural(long long count) { return count == 1 ? "" : "s"; }

// `value` with one decimal and a point, whatever the user's locale
// ("%.1f" in the C locale): 12.34 gives "12.3", 0.06 gives "0.1".
std::string oneDecimal(double value);

}  // namespace orv::UserTexts
