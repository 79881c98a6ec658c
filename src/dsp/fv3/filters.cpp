/*
 * Computes coefficients for the first-order low/high-pass, the RBJ allpass and shelf biquads and
 * the DC blocker's feedback gain. Each design writes only coefficient fields. Angles and
 * intermediate terms are rounded to float at fixed points, with some arithmetic done in double.
 * The two shelves share their trig and gain terms through shelfTerms.
 */
#include "fv3/filters.h"

#include <algorithm>
#include <cmath>

namespace fv3
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kSqrt3 = 1.73205080756887729353;

double d (float v) { return static_cast<double> (v); }
float f (double v) { return static_cast<float> (v); }

// tan of the float-rounded angle pi*fc/fs, in float.
float bilinearTan (float fc, float fs) { return std::tan (f (kPi * d (fc) / d (fs))); }

struct ShelfTerms
{
    float A, apc, amc, bs;
};

ShelfTerms shelfTerms (float fc, float gainDb, float slope, float fs)
{
    // Clamps fc to between 1 Hz and fs/2, so w stays within (0, pi].
    const float fcLimited = std::clamp (fc, 1.0f, f (d (fs) / 2.0));
    const float w = f (2.0 * kPi * d (fcLimited) / d (fs));
    const float cw = std::cos (w);
    const float sw = std::sin (w);
    const float A = std::pow (10.0f, gainDb * 0.025f);
    // Slope is clamped to [0.0001, 1], so the divide never hits zero; at slope 1, B = sqrt(2A).
    const double slopeLimited = d (std::clamp (slope, 0.0001f, 1.0f));
    const float AA = A * A; // float product, then widened
    const float B = f (std::sqrt ((1.0 + d (AA)) / slopeLimited - (d (A) - 1.0) * (d (A) - 1.0)));
    const float apc = f (d (cw) * (d (A) + 1.0));
    const float amc = f (d (cw) * (d (A) - 1.0));
    // bs equals sin w * sqrt((A²+1)(1/S-1)+2A), the shelf's 2*sqrt(A)*alpha term.
    return { A, apc, amc, B * sw };
}
} // namespace

void iir_1st::setLPF_BW (float fc, float fs)
{
    const float t = bilinearTan (fc, fs);
    // With t = tan(pi fc/fs), fc = fs/4 gives t = 1, so b1 = b2 = 0.5 and a2 = 0.
    b1 = b2 = t / (1.0f + t);
    a2 = (1.0f - t) / (1.0f + t);
}

void iir_1st::setHPF_BW (float fc, float fs)
{
    const float t = bilinearTan (fc, fs);
    b1 = 1.0f / (1.0f + t);
    // b1 + b2 = 0 puts a zero at DC, so a constant input decays to zero.
    b2 = -b1;
    a2 = (1.0f - t) / (1.0f + t);
}

void biquad::setAPF_RBJ (float fc, float bw, float fs)
{
    const float omega = f (2.0 * kPi * d (fc) / d (fs));
    const float cs = std::cos (omega);
    const float sn = std::sin (omega);
    const float alpha = f (d (sn) * std::sinh (kLn2 / 2.0 * d (bw) * d (omega) / d (sn)));
    // r divides through by a0 = 1 + alpha and is float-rounded first; b1 equals a1, and b0 equals
    // a2.
    const double r = d (f (1.0 / (1.0 + d (alpha))));
    b0 = f (r * (1.0 - d (alpha)));
    b1 = f (r * (-2.0 * d (cs)));
    b2 = f (r * (1.0 + d (alpha)));
    a1 = f (r * (-2.0 * d (cs)));
    a2 = f (r * (1.0 - d (alpha)));
}

// freeverb3 mixes float and double differently in the two shelves (b0 from a float A*r, low-shelf b2
// entirely in float); the last bits of the decay shelves depend on it.
void biquad::setLSF_RBJ (float fc, float gainDb, float slope, float fs)
{
    const auto [A, apc, amc, bs] = shelfTerms (fc, gainDb, slope, fs);
    const float r = f (1.0 / (((d (A) + 1.0) + d (amc)) + d (bs)));
    const float P = A * r;
    b0 = f (d (P) * (((d (A) + 1.0) - d (amc)) + d (bs)));
    b1 = f (2.0 * d (r) * d (A) * ((d (A) - 1.0) - d (apc)));
    b2 = P * (((A + 1.0f) - amc) - bs);
    a1 = f (-2.0 * d (r) * ((d (A) - 1.0) + d (apc)));
    a2 = f (-d (r) * (((-d (A) - 1.0) - d (amc)) + d (bs)));
}

void biquad::setHSF_RBJ (float fc, float gainDb, float slope, float fs)
{
    const auto [A, apc, amc, bs] = shelfTerms (fc, gainDb, slope, fs);
    const float r = f (1.0 / (((d (A) + 1.0) - d (amc)) + d (bs)));
    const float P = A * r;
    b0 = f (d (P) * (((d (A) + 1.0) + d (amc)) + d (bs)));
    b1 = f (-2.0 * d (r) * d (A) * ((d (A) - 1.0) + d (apc)));
    b2 = f (d (P) * (((d (A) + 1.0) + d (amc)) - d (bs)));
    a1 = f (2.0 * d (r) * ((d (A) - 1.0) - d (apc)));
    a2 = f (-d (r) * (((-d (A) - 1.0) + d (amc)) + d (bs)));
}

void dccut::setCutOnFreq (float fc, float fs)
{
    // The angle is pi*2fc/fs: fc = fs/12 gives angle pi/6 and gain (1.732-1)/(0.5+1.5) ≈ 0.366; fc
    // near 0 gives gain near 1.
    const float phi = (2.0f * fc) / fs;
    const double angle = kPi * d (phi);
    gain = f ((kSqrt3 - 2.0 * std::sin (angle)) / (std::sin (angle) + kSqrt3 * std::cos (angle)));
}

} // namespace fv3
