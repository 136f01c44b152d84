// Sine, exponential and a pseudo-random generator built from nothing but
// IEEE additions, multiplications and divisions: the committed pictures and
// sound must come out bit for bit the same whichever C library computes them,
// and the libraries' sin and exp differ in their last bits.
#pragma once

#include <cmath>
#include <cstdint>

namespace Zvart {

inline constexpr double Pi = 3.14159265358979323846;

inline double Sin(double x) {
  x -= std::floor(x / (2 * Pi) + 0.5) * (2 * Pi);
  if (x > Pi / 2) x = Pi - x;
  if (x < -Pi / 2) x = -Pi - x;
  double x2 = x * x, term = x, sum = x;
  for (int n = 1; n <= 9; ++n) {
    term *= -x2 / ((2.0 * n) * (2.0 * n + 1));
    sum += term;
  }
  return sum;
}

inline double Cos(double x) { return Sin(x + Pi / 2); }

inline double Exp(double x) {
  constexpr double Ln2 = 0.69314718055994530942;
  double k = std::floor(x / Ln2 + 0.5);
  double r = x - k * Ln2;
  double term = 1, sum = 1;
  for (int n = 1; n <= 18; ++n) {
    term *= r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

// xorshift32: small, fast, and the same sequence everywhere.
class TRandom {
 public:
  explicit TRandom(std::uint32_t seed) : FState(seed ? seed : 1) {}
  std::uint32_t Next() {
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    return FState;
  }
  // Uniform in [0, 1).
  double Unit() { return (Next() >> 8) / 16777216.0; }
  // Uniform in [lo, hi).
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint32_t FState;
};

}  // namespace Zvart
