#pragma once

#include <cstdint>

namespace genkiss {

// xoshiro256** seeded through splitmix64. The standard distributions differ between library
// vendors, so every draw is made here from integers alone: one seed gives one log everywhere.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) {
        for (auto& word : state_) word = SplitMix(seed);
    }

    // Next raw 64-bit value.
    std::uint64_t Next() {
        const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = Rotl(state_[3], 45);
        return result;
    }

    // Uniform integer in [lo, hi]; requires lo <= hi and hi - lo < 2^32. Multiply-shift on the
    // top 32 bits: a bias below 2^-32 per range unit does not matter for synthetic telemetry.
    std::int64_t Uniform(std::int64_t lo, std::int64_t hi) {
        const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
        return lo + static_cast<std::int64_t>(((Next() >> 32) * span) >> 32);
    }

    // True with probability perMille / 1000.
    bool Chance(std::int64_t perMille) { return Uniform(0, 999) < perMille; }

    // Advances x and returns a well-mixed value of it; also used to derive seeds.
    static std::uint64_t SplitMix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

  private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t state_[4];
};

}  // namespace genkiss
