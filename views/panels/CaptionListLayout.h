#pragma once
// The caption list's vertical layout in points: each row's top from the row
// heights and the 6 pt between rows, the rows that meet a visible band, and
// the scroll offset that centres a row (held to the scrollable range). Plain
// values; any thread.
#include <cstddef>
#include <utility>
#include <vector>

namespace orv {

class CaptionListLayout {
public:
    static constexpr double rowSpacing = 6;

    void setHeights(std::vector<double> heights);
    std::size_t count() const { return heights_.size(); }
    double top(std::size_t row) const { return tops_[row]; }
    double height(std::size_t row) const { return heights_[row]; }
    // From the first row's top to the last row's bottom.
    double totalHeight() const;

    // The rows [first, last) that meet the band from `from` to `to`; first == last when none.
    std::pair<std::size_t, std::size_t> rowsMeeting(double from, double to) const;
    // The largest offset a viewport `viewportHeight` tall can scroll to.
    double maxOffset(double viewportHeight) const;
    // The offset that puts the row's vertical centre at the viewport's, held to 0 ... maxOffset.
    double centredOffset(std::size_t row, double viewportHeight) const;

private:
    std::vector<double> heights_;
    std::vector<double> tops_;
};

}  // namespace orv
