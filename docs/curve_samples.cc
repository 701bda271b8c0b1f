// curve_samples: prints the values that docs/make_curves_plot.sh plots, as
// korvel-keys computes them: one block per curve word, then one per loop
// word, each "FRAME VALUE KEY" per line (KEY the key's value on a key's
// frame, '-' elsewhere), blocks parted by two empty lines for gnuplot.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "keys/curves.h"

using namespace korvel;

namespace {

struct Sample {
  const char* title;
  Curve curve;
  Loop loop;
};

const Sample kSamples[] = {
    {"linear", Curve::linear, Loop::hold},
    {"step", Curve::step, Loop::hold},
    {"ease-in", Curve::ease_in, Loop::hold},
    {"ease-out", Curve::ease_out, Loop::hold},
    {"ease", Curve::ease, Loop::hold},
    {"spline", Curve::spline, Loop::hold},
    {"smooth", Curve::smooth, Loop::hold},
    {"natural", Curve::natural, Loop::hold},
    {"bounce", Curve::bounce, Loop::hold},
    {"back", Curve::back, Loop::hold},
    {"smooth, then repeat", Curve::smooth, Loop::repeat},
    {"smooth, then pingpong", Curve::smooth, Loop::pingpong},
    {"smooth, then offset", Curve::smooth, Loop::offset},
};

// Keys that turn twice and stay level once, so the curves part.
const std::vector<Key> kKeys = {{1, 0}, {31, 1}, {61, 1}, {91, 0.3}};
const std::int64_t kLastFrame = 91;
const std::int64_t kLoopLastFrame = 271;

}  // namespace

int main() {
  for (const Sample& sample : kSamples) {
    const TrackCurve curve(
        kKeys, std::vector<Curve>(kKeys.size() - 1, sample.curve), sample.loop);
    const std::int64_t last =
        sample.loop == Loop::hold ? kLastFrame : kLoopLastFrame;
    std::printf("# %s\n", sample.title);
    std::size_t k = 0;
    for (std::int64_t f = 1; f <= last; ++f) {
      std::printf("%lld %.9g ", static_cast<long long>(f), curve.value(f));
      if (k < kKeys.size() && kKeys[k].frame == f) {
        std::printf("%.9g\n", kKeys[k++].value);
      } else {
        std::printf("-\n");
      }
    }
    std::printf("\n\n");
  }
  return 0;
}
