// The drain: water swirling away. Three voices: noise whose colour darkens
// and whose swirl speeds up as the water goes down, a gurgling tone that
// falls, and bubbles that pop up at random, each a short rising chirp as a
// real bubble's ring is.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Art.h"
#include "Numeric.h"

namespace Zvart {

namespace {

constexpr int Rate = 22050;
constexpr int Samples = 45681;
constexpr double Duration = static_cast<double>(Samples) / Rate;

struct TBubble {
  double Phase = 0;
  double Pitch = 0;  // at birth, in hertz
  double Level = 0;
  double Fade = 1;   // per sample
  int Age = 0;
  int Life = 0;
};

// 0 at x <= 0, 1 at x >= 1, an S-curve between.
double Ease(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return 0.5 - 0.5 * Cos(Pi * x);
}

}  // namespace

TBytes DrainSound() {
  TRandom random(0x0D4A17u);
  std::vector<double> mix(Samples);
  std::vector<TBubble> bubbles;
  double low = 0, rumble = 0, swirl = 0, tone = 0, wobble = 0;
  for (int n = 0; n < Samples; ++n) {
    double t = static_cast<double>(n) / Rate, u = t / Duration;

    low += (0.30 - 0.22 * u) * (random.Unit() * 2 - 1 - low);
    rumble += 0.015 * (low - rumble);
    swirl += 2 * Pi * (3 + 7 * u) / Rate;
    double noise = (low - rumble) * (0.55 + 0.45 * Sin(swirl)) * 1.1;

    wobble += 2 * Pi * (9 + 5 * u) / Rate;
    double pitch = (140 + 480 * Exp(-1.6 * t)) * (1 + 0.12 * Sin(wobble));
    tone += 2 * Pi * pitch / Rate;
    double gurgle = (0.12 + 0.22 * u) * (0.6 + 0.4 * Sin(wobble * 0.5 + 1)) * (Sin(tone) + 0.3 * Sin(2 * tone));

    double perSecond = 8 + 128 * u * (1 - u);
    if (bubbles.size() < 12 && random.Unit() < perSecond / Rate) {
      TBubble b;
      b.Pitch = random.Range(260, 760) * (1 - 0.45 * u);
      b.Life = static_cast<int>(Rate * random.Range(0.02, 0.07));
      b.Level = random.Range(0.25, 0.7);
      b.Fade = Exp(-5.0 / b.Life);
      bubbles.push_back(b);
    }
    double pops = 0;
    for (TBubble& b : bubbles) {
      double attack = std::min(1.0, b.Age / (0.002 * Rate));
      b.Phase += 2 * Pi * b.Pitch * (1 + 0.9 * b.Age / b.Life) / Rate;
      pops += b.Level * attack * Sin(b.Phase);
      b.Level *= b.Fade;
      ++b.Age;
    }
    std::erase_if(bubbles, [](const TBubble& b) { return b.Age >= b.Life; });

    double envelope = Ease(t / 0.08) * Ease((Duration - t) / 0.45);
    mix[static_cast<std::size_t>(n)] = (0.5 * noise + gurgle + 0.5 * pops) * envelope;
  }

  double peak = 0;
  for (double s : mix) peak = std::max(peak, std::fabs(s));
  if (peak == 0) throw EArt("the drain is silent");
  // Headroom of a few steps, so that no sample touches 0 or 255.
  double gain = 120 / peak;

  TByteWriter w;
  w.Text("RIFF");
  w.U32(4 + 8 + 16 + 8 + Samples);
  w.Text("WAVE");
  w.Text("fmt ");
  w.U32(16);
  w.U16(1);
  w.U16(1);
  w.U32(Rate);
  w.U32(Rate);
  w.U16(1);
  w.U16(8);
  w.Text("data");
  w.U32(Samples);
  for (double s : mix) w.U8(static_cast<unsigned>(128 + static_cast<int>(std::floor(s * gain + 0.5))));
  return std::move(w.Bytes());
}

}  // namespace Zvart
