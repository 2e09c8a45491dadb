#include "Noise.h"

#include <cmath>

namespace skingen {

namespace {

std::uint32_t mix(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

} // namespace

double Noise::lattice(std::int32_t x, std::int32_t y) const
{
    std::uint32_t h = mix(seed_ ^ 0x9e3779b9U);
    h = mix(h ^ static_cast<std::uint32_t>(x) * 0x85ebca6bU);
    h = mix(h ^ static_cast<std::uint32_t>(y) * 0xc2b2ae35U);
    return (h >> 8) * (1.0 / 16777216.0);
}

double Noise::value(double x, double y) const
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = lattice(ix, iy), b = lattice(ix + 1, iy);
    const double c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
    const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

double Noise::fbm(double x, double y, int octaves, double gain) const
{
    double sum = 0.0, amplitude = 1.0, norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        // Offset each octave so lattice points do not line up.
        sum += amplitude * value(x + i * 17.31, y - i * 9.73);
        norm += amplitude;
        amplitude *= gain;
        x *= 2.03;
        y *= 2.03;
    }
    return sum / norm;
}

} // namespace skingen
