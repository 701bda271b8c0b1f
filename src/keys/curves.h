// curves: a track's keys, the curves between them and its loop (the
// records Key, Curve and Loop, which the key file reads into), and the
// value of one number of a track at any frame: the curves between its keys
// (easings, the spline, the monotone `smooth` and the `natural` cubic
// spline, whose runs of segments are one curve each) and the loop after its
// last key. A vector track is one such curve per component.
#ifndef KORVEL_KEYS_CURVES_H_
#define KORVEL_KEYS_CURVES_H_

#include <cstdint>
#include <vector>

namespace korvel {

// How a track moves from one key to the next. Consecutive segments of
// `smooth` or of `natural` form one curve through all the keys they join.
enum class Curve {
  linear,
  step,
  ease_in,
  ease_out,
  ease,
  spline,
  smooth,
  natural,
  bounce,
  back
};

// What a track does after its last key: hold its value (the default),
// repeat the keys, run them forward and backward in turn, or repeat them
// adding the last key's value less the first's for each completed loop.
enum class Loop { hold, repeat, pingpong, offset };

// A value at a frame: a number, or a vector's x, y and z (the components
// beyond the track's `components` are 0).
struct Key {
  std::int64_t frame;
  double value;
  double y = 0;
  double z = 0;
};

// Where frame `frame` falls in the keys from frame `first` to frame `last`
// under `loop`: the frame whose value it takes, and the loops completed
// before it (what `offset` adds for). Up to `last`, and after it for
// `hold` or a single key (`first` equal to `last`), `frame` itself clamped
// to the keys with no loop. A track of texts takes its values from the
// same frames.
struct LoopPlace {
  std::int64_t frame;
  std::int64_t loops;
};
LoopPlace loop_place(Loop loop, std::int64_t first, std::int64_t last,
                     std::int64_t frame);

// Whether a track of texts may end with `loop`: texts repeat and run back
// and forth, but cannot be added as `offset` needs.
bool loop_takes_texts(Loop loop);

// The slopes, in value per frame, that a segment's curve has at its two
// keys; only the cubic curves use them.
struct Slopes {
  double start = 0;
  double end = 0;
};

// One number of a track: its keys (frame and this component's value as
// `value`), the curves between them and its loop.
class TrackCurve {
 public:
  // `keys` has at least one key; `curves` one fewer entries than it.
  TrackCurve(std::vector<Key> keys, std::vector<Curve> curves, Loop loop);

  // The value at `frame` (any frame, before the first key too).
  double value(std::int64_t frame) const;

 private:
  // The value at a frame from the first key's to the last key's.
  double within_keys(std::int64_t frame) const;

  std::vector<Key> keys_;
  std::vector<Curve> curves_;  // a run of one smooth or natural is linear
  std::vector<Slopes> slopes_;
  Loop loop_;
};

// Per key, the slopes of the monotone cubic through `keys` (at least two):
// the harmonic mean of the steps' slopes where they agree in sign, 0 where
// they differ or one is flat, and the three-point estimate at the ends,
// kept from overshooting.
std::vector<double> smooth_slopes(const std::vector<Key>& keys);

// Per key, the slopes of the natural cubic spline through `keys` (at least
// two): second derivative continuous, and 0 at the first and last key.
std::vector<double> natural_slopes(const std::vector<Key>& keys);

}  // namespace korvel

#endif  // KORVEL_KEYS_CURVES_H_
