/*
 * Implements the grade as a fixed chain on one sRGB colour: exposure and white balance in linear
 * light, lift/gamma/gain wheels, contrast, saturation, a clamp, master then per-channel tone
 * curves, and an optional table blend. Evaluator works out everything that does not depend on the
 * colour once and skips neutral steps, so apply and the 33^3 bake run the same code. PreparedCurve
 * sorts a curve and computes its Fritsch-Carlson tangents once.
 */
#include "engine/ColorGrade.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/LUTLibrary.h"

namespace orv {

namespace {

constexpr double twoThirdsPi = 2.0943951023931953;

// The standard sRGB transfer pair; 0.4166... in toSRGB is 1/2.4.
double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double toSRGB(double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 0.4166666666666667) - 0.055; }

// 0 ... 1, NaN to 0.
double clamp01(double v) {
    // !(v > 0) catches both non-positive values and NaN.
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
}

Color clamp01(const Color& c) { return {clamp01(c[0]), clamp01(c[1]), clamp01(c[2])}; }

bool isNeutral(const ColorWheel& wheel) { return wheel.x == 0 && wheel.y == 0 && wheel.luma == 0; }

// A curve sorted and with its tangents worked out once, so a bake evaluates
// it 35,937 times without sorting.
struct PreparedCurve {
    std::vector<double> xs, ys, tangents;

    explicit PreparedCurve(const ToneCurve& curve) {
        std::vector<CurvePoint> points = curve.points;
        // NaN sorts last so the order stays a strict weak one.
        std::stable_sort(points.begin(), points.end(), [](const CurvePoint& a, const CurvePoint& b) {
            // For example, x values {0.5, NaN, 0.2} sort to {0.2, 0.5, NaN}.
            return !std::isnan(a.x) && (std::isnan(b.x) || a.x < b.x);
        });
        const std::size_t n = points.size();
        xs.resize(n);
        ys.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            xs[k] = points[k].x;
            ys[k] = points[k].y;
        }
        // With zero or one point no tangents are kept, and operator() returns x unchanged.
        if (n < 2) return;

        std::vector<double> secants(n - 1);
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const double dx = xs[k + 1] - xs[k];
            // Points with equal x get a zero secant instead of dividing by zero.
            secants[k] = dx > 0 ? (ys[k + 1] - ys[k]) / dx : 0;
        }
        tangents.resize(n);
        // End tangents copy the adjacent secant. Inner tangents average the two secants, or are 0
        // where their product is not positive (a local extremum or flat spot), which keeps the
        // curve from overshooting.
        tangents[0] = secants[0];
        tangents[n - 1] = secants[n - 2];
        for (std::size_t k = 1; k + 1 < n; ++k)
            tangents[k] = secants[k - 1] * secants[k] > 0 ? (secants[k - 1] + secants[k]) * 0.5 : 0;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const double d = secants[k];
            if (d == 0) continue;
            const double a = tangents[k] / d;
            const double b = tangents[k + 1] / d;
            const double sumOfSquares = a * a + b * b;
            // When (a, b) lies outside the circle of radius 3, both tangents are scaled onto it so
            // the segment stays monotone; e.g. d = 1, a = b = 3 gives tau ≈ 0.707 and tangents ≈
            // 2.12.
            if (sumOfSquares > 9) {
                const double tau = 3 / std::sqrt(sumOfSquares);
                tangents[k] = d * (a * tau);
                tangents[k + 1] = (b * tau) * d;
            }
        }
    }

    double operator()(double x) const {
        const std::size_t n = xs.size();
        if (n < 2) return x;
        // Outside the end points the curve is flat at the end values.
        if (x <= xs[0]) return ys[0];
        if (x >= xs[n - 1]) return ys[n - 1];
        for (std::size_t k = 0; k + 1 < n; ++k) {
            if (!(xs[k + 1] >= x)) continue;
            const double h = xs[k + 1] - xs[k];
            // Cannot happen for ordered points (a zero-width segment is never
            // the first to reach x); kept so equal x never divides by zero.
            if (!(h > 0)) return ys[k + 1];
            // Cubic Hermite basis on t in [0, 1], with tangents scaled by the segment width h;
            // e.g. points (0,0) and (1,1) with tangents 1 give 0.5 at x = 0.5.
            const double t = (x - xs[k]) / h;
            const double t2 = t * t;
            const double t3 = t2 * t;
            return ys[k] * (2 * t3 - 3 * t2 + 1) + h * tangents[k] * (t3 - 2 * t2 + t) +
                   ys[k + 1] * (3 * t2 - 2 * t3) + h * tangents[k + 1] * (t3 - t2);
        }
        return x;  // NaN input
    }
};

// The grade with everything that does not depend on the colour worked out once.
// Evaluating it gives exactly what the step-by-step definition gives.
class Evaluator {
public:
    // `lut` is the resolved table, or null for none (no further look-up).
    Evaluator(const ColorGrade& grade, const LUT* lut)
        : grade_(grade),
          lut_(lut),
          exposureStep_(grade.exposure != 0 || grade.temperature != 0 || grade.tint != 0),
          wheelStep_(!isNeutral(grade.lift) || !isNeutral(grade.gamma) || !isNeutral(grade.gain)),
          master_(grade.master),
          red_(grade.red),
          green_(grade.green),
          blue_(grade.blue),
          masterStep_(!isDiagonal(grade.master)),
          redStep_(!isDiagonal(grade.red)),
          greenStep_(!isDiagonal(grade.green)),
          blueStep_(!isDiagonal(grade.blue)) {
        // Exposure is a power of two in stops; temperature raises red and lowers blue, and tint
        // lowers green; e.g. temperature 1 gives a balance of (1.25, 1, 0.75).
        if (exposureStep_) {
            const double e = std::pow(2.0, grade.exposure);
            exposure_ = e;
            balance_ = {1 + 0.25 * grade.temperature, 1 - 0.18 * grade.tint, 1 - 0.25 * grade.temperature};
        }
        if (wheelStep_) {
            const Color sLift = shift(grade.lift), sGamma = shift(grade.gamma), sGain = shift(grade.gain);
            for (std::size_t i = 0; i < 3; ++i) {
                // Per channel, lift moves toward white by 0.5 * luma plus a fifth of the hue
                // shift, and gain multiplies. Gamma becomes the exponent 1 / divisor, with the
                // divisor held at least 0.1 so the exponent is at most 10.
                liftTerm_[i] = 0.5 * grade.lift.luma + 0.2 * sLift[i];
                gainFactor_[i] = (1 + grade.gain.luma) + 0.4 * sGain[i];
                const double divisor = std::fmax((1 + grade.gamma.luma) + 0.4 * sGamma[i], 0.1);
                gammaExponent_[i] = 1 / divisor;
            }
        }
    }

    Color operator()(Color c) const {
        if (!grade_.enabled) return c;
        if (exposureStep_) {
            // The clamp is in linear light before re-encoding, so exposure cannot push a channel
            // past 1.
            for (std::size_t i = 0; i < 3; ++i) c[i] = toSRGB(clamp01(toLinear(c[i]) * exposure_ * balance_[i]));
        }
        if (wheelStep_) {
            for (std::size_t i = 0; i < 3; ++i) {
                double v = (c[i] + (1 - c[i]) * liftTerm_[i]) * gainFactor_[i];
                // Negative values are raised to 0 before pow, which would give NaN for a
                // fractional exponent.
                v = std::fmax(v, 0.0);
                c[i] = std::pow(v, gammaExponent_[i]);
            }
        }
        if (grade_.contrast != 0) {
            for (double& v : c) v = (v - 0.5) * (1 + grade_.contrast) + 0.5;
        }
        if (grade_.saturation != 1) {
            // Rec. 709 luma weights; saturation 0 gives grey, and 2 doubles each channel's
            // distance from luma.
            const double luma = 0.0722 * c[2] + (0.2126 * c[0] + 0.7152 * c[1]);
            for (double& v : c) v = luma + (v - luma) * grade_.saturation;
        }
        c = clamp01(c);
        if (masterStep_) {
            for (double& v : c) v = master_(v);
        }
        if (redStep_) c[0] = red_(c[0]);
        if (greenStep_) c[1] = green_(c[1]);
        if (blueStep_) c[2] = blue_(c[2]);
        if (lut_ && grade_.lutAmount > 0) {
            // The table result is blended linearly by lutAmount; e.g. 0.5 lands halfway between
            // the graded and the looked-up colour.
            const Color looked = lut_->apply(clamp01(c));
            for (std::size_t i = 0; i < 3; ++i) c[i] = c[i] + (looked[i] - c[i]) * grade_.lutAmount;
        }
        return clamp01(c);
    }

private:
    // Held by reference, so the grade must outlive the evaluator, as it does in apply and
    // cubeData.
    const ColorGrade& grade_;
    const LUT* lut_;
    bool exposureStep_;
    bool wheelStep_;
    double exposure_ = 1;
    Color balance_{1, 1, 1};
    Color liftTerm_{}, gainFactor_{}, gammaExponent_{};
    PreparedCurve master_, red_, green_, blue_;
    bool masterStep_, redStep_, greenStep_, blueStep_;
};

}  // namespace

Color shift(const ColorWheel& wheel) {
    // The three cosines 120 degrees apart sum to zero; e.g. wheel (1, 0) gives (1, -0.5, -0.5).
    const double r = std::min(std::sqrt(wheel.x * wheel.x + wheel.y * wheel.y), 1.0);
    const double theta = std::atan2(wheel.y, wheel.x);
    return {r * std::cos(theta), r * std::cos(theta - twoThirdsPi), r * std::cos(theta + twoThirdsPi)};
}

double value(const ToneCurve& curve, double x) { return PreparedCurve(curve)(x); }

bool isDiagonal(const ToneCurve& curve) {
    return std::all_of(curve.points.begin(), curve.points.end(),
                       [](const CurvePoint& p) { return std::fabs(p.x - p.y) < 1e-9; });
}

bool isIdentity(const ColorGrade& grade) {
    // A disabled grade counts as identity whatever its controls; a non-empty lutPath makes it
    // non-identity even when lutAmount is 0.
    if (!grade.enabled) return true;
    return grade.exposure == 0 && grade.contrast == 0 && grade.saturation == 1 && grade.temperature == 0 &&
           grade.tint == 0 && isNeutral(grade.lift) && isNeutral(grade.gamma) && isNeutral(grade.gain) &&
           isDiagonal(grade.master) && isDiagonal(grade.red) && isDiagonal(grade.green) &&
           isDiagonal(grade.blue) && (!grade.lutPath || grade.lutPath->empty());
}

Color apply(const ColorGrade& grade, Color colour, const LUT* lut) {
    if (!grade.enabled) return colour;
    std::shared_ptr<const LUT> resolved;
    if (!lut) {
        resolved = LUTLibrary::shared().lut(grade.lutPath);
        lut = resolved.get();
    }
    return Evaluator(grade, lut)(colour);
}

std::vector<float> cubeData(const ColorGrade& grade) {
    // One look-up for the whole bake: a file appearing or failing midway must
    // not leave half the cube with the table and half without.
    const std::shared_ptr<const LUT> table = LUTLibrary::shared().lut(grade.lutPath);
    const Evaluator evaluate(grade, table.get());

    constexpr std::size_t n = cubeDimension;
    std::vector<float> cube(cubeFloatCount);
    // Blue slices are independent, so the parallel bake equals the serial one.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](const tbb::blocked_range<std::size_t>& slices) {
        for (std::size_t bi = slices.begin(); bi != slices.end(); ++bi) {
            for (std::size_t gi = 0; gi < n; ++gi) {
                for (std::size_t ri = 0; ri < n; ++ri) {
                    // Grid index i maps to i / 32, so indices 0 and 32 hit 0 and 1 exactly.
                    const Color graded = evaluate({ri / 32.0, gi / 32.0, bi / 32.0});
                    float* entry = cube.data() + ((bi * n + gi) * n + ri) * 4;
                    entry[0] = static_cast<float>(graded[0]);
                    entry[1] = static_cast<float>(graded[1]);
                    entry[2] = static_cast<float>(graded[2]);
                    entry[3] = 1.0f;
                }
            }
        }
    });
    return cube;
}

}  // namespace orv
