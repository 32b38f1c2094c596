#pragma once
// A 3D colour look-up lattice as the image layer applies it: `dimension`^3
// entries of four floats (R, G, B, A), red varying fastest, blue slowest:
// entry (ri, gi, bi) at index (bi * dimension + gi) * dimension + ri.
// Shared read-only between threads once made.
#include <memory>
#include <vector>

namespace orv::image {

struct ColorCube {
    int dimension = 0;
    std::shared_ptr<const std::vector<float>> rgba;  // dimension^3 * 4 floats
    friend bool operator==(const ColorCube& a, const ColorCube& b) {
        return a.dimension == b.dimension && (a.rgba == b.rgba || (a.rgba && b.rgba && *a.rgba == *b.rgba));
    }
};

}  // namespace orv::image
