/*
 * Computes row tops as running sums of height plus rowSpacing, and answers the band and centring
 * queries by searching those sorted tops.
 */
#include "views/panels/CaptionListLayout.h"

#include <algorithm>

namespace orv {

void CaptionListLayout::setHeights(std::vector<double> heights) {
    heights_ = std::move(heights);
    tops_.resize(heights_.size());
    double y = 0;
    for (std::size_t i = 0; i < heights_.size(); ++i) {
        tops_[i] = y;
        // Heights 20 and 30 give tops 0 and 26; no spacing follows the last row, so totalHeight is
        // 56.
        y += heights_[i] + rowSpacing;
    }
}

double CaptionListLayout::totalHeight() const {
    return heights_.empty() ? 0 : tops_.back() + heights_.back();
}

std::pair<std::size_t, std::size_t> CaptionListLayout::rowsMeeting(double from, double to) const {
    // The first row whose bottom lies below `from`, up to the first row whose top lies at or below `to`.
    std::size_t first = 0;
    {
        std::size_t lo = 0, hi = tops_.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            // Row bottoms rise with the index, so a binary search finds the first bottom past
            // `from`.
            if (tops_[mid] + heights_[mid] <= from) lo = mid + 1;
            else hi = mid;
        }
        first = lo;
    }
    const auto last = static_cast<std::size_t>(std::lower_bound(tops_.begin(), tops_.end(), to) - tops_.begin());
    // A band lying above the rows found, or one with `to` before `from`, can give last below
    // first; max turns that into an empty range.
    return {first, std::max(first, last)};
}

double CaptionListLayout::maxOffset(double viewportHeight) const {
    return std::max(0.0, totalHeight() - viewportHeight);
}

double CaptionListLayout::centredOffset(std::size_t row, double viewportHeight) const {
    const double centre = tops_[row] + heights_[row] / 2;
    return std::clamp(centre - viewportHeight / 2, 0.0, maxOffset(viewportHeight));
}

}  // namespace orv
