// Deterministic noise for the procedural textures: the same seed gives the
// same pictures on every machine, so the shipped data never changes by chance.
#pragma once

#include <cstdint>

namespace skingen {

class Noise {
public:
    explicit Noise(std::uint32_t seed) : seed_(seed) {}

    // White noise in [0, 1) for one lattice point.
    double lattice(std::int32_t x, std::int32_t y) const;
    // Smooth value noise in [0, 1), one feature per unit.
    double value(double x, double y) const;
    // Fractal sum of value noise, normalised to [0, 1).
    double fbm(double x, double y, int octaves, double gain = 0.5) const;

private:
    std::uint32_t seed_;
};

} // namespace skingen
