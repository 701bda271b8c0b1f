// curves: a track's keys, the curves between them and its loop (the
// records Key, Curve and Loop, which the key file reads into), and the
// value of one number of a track at any frame: the curves between its keys
// (easings, the spline, the monotone `smooth` and the `natural` cubic
// spline, whose runs of segments are one curve each) and the loop after its
// last key. A vector track is one such curve per component; at constant
// speed, its frames are placed along the path that its components' curves
// give at equal lengths of path.
#ifndef KORVEL_KEYS_CURVES_H_
#define KORVEL_KEYS_CURVES_H_

#include <cstddef>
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

  // What the track does after its last key.
  Loop loop() const { return loop_; }
  // The keys, one more than the segments between them.
  const std::vector<Key>& keys() const { return keys_; }
  // The curve of segment `segment` (from keys()[segment] to the next key),
  // a run of one smooth or natural segment being linear.
  Curve segment_curve(std::size_t segment) const { return curves_[segment]; }
  // The value on segment `segment` at t (0 <= t <= 1) of the way from its
  // first key's frame to its second's; t need not fall on a frame.
  double segment_value(std::size_t segment, double t) const;
  // The derivative of segment_value in t, for 0 <= t <= 1 (from the right
  // at the bounce's joints).
  double segment_slope(std::size_t segment, double t) const;
  // The value at a frame `frame` from the first key's to the last key's,
  // which need not be whole.
  double at(double frame) const;

 private:
  // The value at a frame from the first key's to the last key's.
  double within_keys(std::int64_t frame) const;

  std::vector<Key> keys_;
  std::vector<Curve> curves_;  // a run of one smooth or natural is linear
  std::vector<Slopes> slopes_;
  Loop loop_;
};

// A vector track at constant speed: its path is the one that its
// components' curves give from its first key to its last, and its frames
// from the first key's to the last key's are placed along it at equal
// lengths of path, so that those two keep their keys while the inner keys
// shape the path but no longer fix their frames. Before its first key and
// after its last it takes the place its loop gives a frame between them,
// as a track does; a path of length 0 holds its first key. The length is
// found by adaptive Gauss-Legendre quadrature to within about 1e-10 of the
// path's length.
class ConstantSpeedPath {
 public:
  // `components` are the curves of one track's components (at least one):
  // keys at the same frames, the same curves and loop, none `step`.
  explicit ConstantSpeedPath(std::vector<TrackCurve> components);

  // The value of component `component` (from 0) at `frame`.
  double value(std::int64_t frame, int component) const;
  // The frame, not whole in general, at which the components' curves give
  // the place of `frame` (from the first key's to the last key's) on the
  // path. Tests use it.
  double path_frame(std::int64_t frame) const;
  // The length of the path.
  double length() const { return length_; }

 private:
  // A place on the path: t of the way along segment `segment`.
  struct Place {
    std::size_t segment;
    double t;
  };
  // A stretch of a segment, from t0 to t1, and the segment's length before
  // it.
  struct Piece {
    double t0;
    double t1;
    double before;
  };

  // The speed |dP/dt| on segment `segment` at t.
  double speed(std::size_t segment, double t) const;
  // The length of segment `segment` from t0 to t1, by Gauss-Legendre
  // quadrature.
  double stretch(std::size_t segment, double t0, double t1) const;
  // Cuts segment `segment` into `pieces`, each halved until its halves'
  // lengths agree with it to within tolerance_ per unit of t; returns the
  // segment's length, their sum. The same segment is always cut alike.
  double cut(std::size_t segment, std::vector<Piece>& pieces) const;
  // Adds the pieces of segment `segment` from t0 to t1, of the length
  // `length`, to `pieces`, and their lengths to `total`.
  void add_pieces(std::size_t segment, double t0, double t1, double length,
                  int depth, std::vector<Piece>& pieces, double& total) const;
  // The place of `frame`, strictly between the first and the last key's.
  Place place(std::int64_t frame) const;

  std::vector<TrackCurve> components_;
  // Per segment, the path's length before it; and the whole length.
  std::vector<double> starts_;
  double length_ = 0;
  double tolerance_ = 0;
  // The pieces of one segment, the latest placed in, and its number: a
  // path holds the length of each segment and the pieces of one only, so
  // that its memory grows with its keys alone.
  mutable std::vector<Piece> pieces_;
  mutable std::size_t pieces_segment_ = static_cast<std::size_t>(-1);
  // The latest frame placed: a row asks for each of its components.
  mutable std::int64_t cached_frame_ = 0;
  mutable Place cached_place_ = {0, -1};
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
