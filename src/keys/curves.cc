#include "keys/curves.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvel {

namespace {

// The ease-out bounce: four parabolas, each touching 1 at its end.
double bounce_out(double t) {
  constexpr double n = 7.5625;
  constexpr double d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) return n * (t - 1.5 / d) * (t - 1.5 / d) + 0.75;
  if (t < 2.5 / d) return n * (t - 2.25 / d) * (t - 2.25 / d) + 0.9375;
  return n * (t - 2.625 / d) * (t - 2.625 / d) + 0.984375;
}

// The value at t (0 < t < 1) of `curve` from value a to value b over h
// frames, with slopes m0 and m1 (value per frame) at its ends.
double curve_value(Curve curve, double a, double b, double m0, double m1,
                   double h, double t) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  switch (curve) {
    case Curve::linear:
      return a + (b - a) * t;
    case Curve::step:
      return a;
    case Curve::ease_in:
      return a + (b - a) * t2;
    case Curve::ease_out:
      return a + (b - a) * (2 * t - t2);
    case Curve::ease:
      return a + (b - a) * (3 * t2 - 2 * t3);
    case Curve::bounce:
      return a + (b - a) * bounce_out(t);
    case Curve::back:
      return a + (b - a) * (2.70158 * t3 - 1.70158 * t2);
    case Curve::spline:
    case Curve::smooth:
    case Curve::natural:
      return a * (2 * t3 - 3 * t2 + 1) + h * m0 * (t3 - 2 * t2 + t) +
             b * (-2 * t3 + 3 * t2) + h * m1 * (t3 - t2);
  }
  return a;
}

// The derivative in t of curve_value.
double curve_slope(Curve curve, double a, double b, double m0, double m1,
                   double h, double t) {
  const double t2 = t * t;
  switch (curve) {
    case Curve::linear:
      return b - a;
    case Curve::step:
      return 0;
    case Curve::ease_in:
      return (b - a) * 2 * t;
    case Curve::ease_out:
      return (b - a) * (2 - 2 * t);
    case Curve::ease:
      return (b - a) * (6 * t - 6 * t2);
    case Curve::bounce: {
      constexpr double n = 7.5625;
      constexpr double d = 2.75;
      const double centre = t < 1 / d     ? 0
                            : t < 2 / d   ? 1.5 / d
                            : t < 2.5 / d ? 2.25 / d
                                          : 2.625 / d;
      return (b - a) * 2 * n * (t - centre);
    }
    case Curve::back:
      return (b - a) * (3 * 2.70158 * t2 - 2 * 1.70158 * t);
    case Curve::spline:
    case Curve::smooth:
    case Curve::natural:
      return a * (6 * t2 - 6 * t) + h * m0 * (3 * t2 - 4 * t + 1) +
             b * (-6 * t2 + 6 * t) + h * m1 * (3 * t2 - 2 * t);
  }
  return 0;
}

// The nodes (from 0 to 1) and weights of Gauss-Legendre quadrature of 8
// points on [-1, 1].
constexpr double gauss_nodes[4] = {0.1834346424956498, 0.525532409916329,
                                   0.7966664774136268, 0.9602898564975363};
constexpr double gauss_weights[4] = {0.362683783378362, 0.3137066458778874,
                                     0.22238103445337445, 0.10122853629037618};

// Where a segment of `curve` is cut before its length is measured: at the
// bounce's joints, where its speed turns.
std::vector<double> segment_cuts(Curve curve) {
  if (curve == Curve::bounce) return {0, 1 / 2.75, 2 / 2.75, 2.5 / 2.75, 1};
  return {0, 1};
}

// The `spline` slope at each key of `keys`: the slope from the key before
// it to the key after it, or to its one neighbour at either end, whatever
// the curves around it.
std::vector<double> spline_tangents(const std::vector<Key>& keys) {
  std::vector<double> tangents(keys.size(), 0.0);
  if (keys.size() < 2) return tangents;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Key& before = keys[i == 0 ? 0 : i - 1];
    const Key& after = keys[i + 1 == keys.size() ? i : i + 1];
    tangents[i] = (after.value - before.value) /
                  static_cast<double>(after.frame - before.frame);
  }
  return tangents;
}

int sign(double x) { return (x > 0) - (x < 0); }

// The frame steps and the slopes of the steps between `keys`.
void steps(const std::vector<Key>& keys, std::vector<double>& h,
           std::vector<double>& d) {
  for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
    h.push_back(static_cast<double>(keys[k + 1].frame - keys[k].frame));
    d.push_back((keys[k + 1].value - keys[k].value) / h.back());
  }
}

// The monotone cubic's slope at an end key, h0 and d0 the step next to it,
// h1 and d1 the one after that.
double smooth_end_slope(double h0, double h1, double d0, double d1) {
  const double slope = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
  if (sign(slope) != sign(d0)) return 0;
  if (sign(d0) != sign(d1) && std::fabs(slope) > 3 * std::fabs(d0)) {
    return 3 * d0;
  }
  return slope;
}

// The slopes of `curve` (smooth or natural) for keys[first] to keys[last].
std::vector<double> run_slopes(Curve curve, const std::vector<Key>& keys,
                               std::size_t first, std::size_t last) {
  const std::vector<Key> run(
      keys.begin() + static_cast<std::ptrdiff_t>(first),
      keys.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  return curve == Curve::smooth ? smooth_slopes(run) : natural_slopes(run);
}

// Per segment, the slopes its curve has at its keys; a run of one smooth
// or natural segment becomes linear in `curves`.
std::vector<Slopes> segment_slopes(const std::vector<Key>& keys,
                                   std::vector<Curve>& curves) {
  std::vector<Slopes> slopes(curves.size());
  const std::vector<double> tangents = spline_tangents(keys);
  for (std::size_t i = 0; i < curves.size();) {
    const Curve curve = curves[i];
    if (curve != Curve::smooth && curve != Curve::natural) {
      if (curve == Curve::spline) slopes[i] = {tangents[i], tangents[i + 1]};
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < curves.size() && curves[end] == curve) ++end;
    if (end == i + 1) {
      curves[i] = Curve::linear;
    } else {
      const std::vector<double> m = run_slopes(curve, keys, i, end);
      for (std::size_t s = i; s < end; ++s) {
        slopes[s] = {m[s - i], m[s - i + 1]};
      }
    }
    i = end;
  }
  return slopes;
}

}  // namespace

LoopPlace loop_place(Loop loop, std::int64_t first, std::int64_t last,
                     std::int64_t frame) {
  if (frame <= first) return {first, 0};
  // One key has no period to loop over.
  if (frame <= last || loop == Loop::hold || first == last) {
    return {std::min(frame, last), 0};
  }
  const std::int64_t period = last - first;
  const std::int64_t loops = (frame - first) / period;
  const std::int64_t into = (frame - first) % period;
  switch (loop) {
    case Loop::hold:
    case Loop::repeat:
      break;
    case Loop::pingpong:
      return {loops % 2 == 0 ? first + into : last - into, 0};
    case Loop::offset:
      return {first + into, loops};
  }
  return {first + into, 0};
}

bool loop_takes_texts(Loop loop) { return loop != Loop::offset; }

std::vector<double> smooth_slopes(const std::vector<Key>& keys) {
  std::vector<double> h;
  std::vector<double> d;
  steps(keys, h, d);
  const std::size_t n = keys.size();
  if (n == 2) return {d[0], d[0]};
  std::vector<double> m(n, 0.0);
  for (std::size_t k = 1; k + 1 < n; ++k) {
    if (sign(d[k - 1]) != sign(d[k]) || d[k - 1] == 0 || d[k] == 0) continue;
    const double w1 = 2 * h[k] + h[k - 1];
    const double w2 = h[k] + 2 * h[k - 1];
    m[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
  }
  m[0] = smooth_end_slope(h[0], h[1], d[0], d[1]);
  m[n - 1] = smooth_end_slope(h[n - 2], h[n - 3], d[n - 2], d[n - 3]);
  return m;
}

std::vector<double> natural_slopes(const std::vector<Key>& keys) {
  std::vector<double> h;
  std::vector<double> d;
  steps(keys, h, d);
  const std::size_t n = keys.size();
  // Row k: below[k] m[k-1] + diagonal[k] m[k] + above[k] m[k+1] = right[k];
  // the end rows say that the second derivative is 0 there.
  std::vector<double> below(n, 0.0), diagonal(n, 2.0), above(n, 0.0),
      right(n, 0.0);
  above[0] = 1;
  right[0] = 3 * d[0];
  below[n - 1] = 1;
  right[n - 1] = 3 * d[n - 2];
  for (std::size_t k = 1; k + 1 < n; ++k) {
    below[k] = h[k];
    diagonal[k] = 2 * (h[k - 1] + h[k]);
    above[k] = h[k - 1];
    right[k] = 3 * (h[k] * d[k - 1] + h[k - 1] * d[k]);
  }
  // The rows are diagonally dominant, so elimination needs no pivoting.
  for (std::size_t k = 1; k < n; ++k) {
    const double factor = below[k] / diagonal[k - 1];
    diagonal[k] -= factor * above[k - 1];
    right[k] -= factor * right[k - 1];
  }
  std::vector<double> m(n, 0.0);
  m[n - 1] = right[n - 1] / diagonal[n - 1];
  for (std::size_t k = n - 1; k-- > 0;) {
    m[k] = (right[k] - above[k] * m[k + 1]) / diagonal[k];
  }
  return m;
}

TrackCurve::TrackCurve(std::vector<Key> keys, std::vector<Curve> curves,
                       Loop loop)
    : keys_(std::move(keys)), curves_(std::move(curves)), loop_(loop) {
  slopes_ = segment_slopes(keys_, curves_);
}

double TrackCurve::value(std::int64_t frame) const {
  const LoopPlace place =
      loop_place(loop_, keys_.front().frame, keys_.back().frame, frame);
  const double value = within_keys(place.frame);
  if (place.loops == 0) return value;
  return value + static_cast<double>(place.loops) *
                     (keys_.back().value - keys_.front().value);
}

double TrackCurve::segment_value(std::size_t segment, double t) const {
  const Key& from = keys_[segment];
  const Key& to = keys_[segment + 1];
  return curve_value(curves_[segment], from.value, to.value,
                     slopes_[segment].start, slopes_[segment].end,
                     static_cast<double>(to.frame - from.frame), t);
}

double TrackCurve::segment_slope(std::size_t segment, double t) const {
  const Key& from = keys_[segment];
  const Key& to = keys_[segment + 1];
  return curve_slope(curves_[segment], from.value, to.value,
                     slopes_[segment].start, slopes_[segment].end,
                     static_cast<double>(to.frame - from.frame), t);
}

double TrackCurve::at(double frame) const {
  if (frame <= static_cast<double>(keys_.front().frame)) {
    return keys_.front().value;
  }
  if (frame >= static_cast<double>(keys_.back().frame)) {
    return keys_.back().value;
  }
  const auto after = std::upper_bound(
      keys_.begin(), keys_.end(), frame, [](double f, const Key& key) {
        return f < static_cast<double>(key.frame);
      });
  const std::size_t i = static_cast<std::size_t>(after - keys_.begin()) - 1;
  const double from = static_cast<double>(keys_[i].frame);
  const double h = static_cast<double>(keys_[i + 1].frame) - from;
  return segment_value(i, (frame - from) / h);
}

double TrackCurve::within_keys(std::int64_t frame) const {
  if (frame <= keys_.front().frame) return keys_.front().value;
  if (frame >= keys_.back().frame) return keys_.back().value;
  const auto after = std::upper_bound(
      keys_.begin(), keys_.end(), frame,
      [](std::int64_t f, const Key& key) { return f < key.frame; });
  const std::size_t i = static_cast<std::size_t>(after - keys_.begin()) - 1;
  const Key& from = keys_[i];
  const Key& to = keys_[i + 1];
  if (frame == from.frame) return from.value;
  const double h = static_cast<double>(to.frame - from.frame);
  const double t = static_cast<double>(frame - from.frame) / h;
  return curve_value(curves_[i], from.value, to.value, slopes_[i].start,
                     slopes_[i].end, h, t);
}

ConstantSpeedPath::ConstantSpeedPath(std::vector<TrackCurve> components)
    : components_(std::move(components)) {
  const std::size_t segments = components_.front().keys().size() - 1;
  // A first measure, to set the tolerance of the second.
  double rough = 0;
  for (std::size_t i = 0; i < segments; ++i) {
    const std::vector<double> cuts =
        segment_cuts(components_.front().segment_curve(i));
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      for (int part = 0; part < 8; ++part) {
        const double width = (cuts[k + 1] - cuts[k]) / 8;
        rough +=
            stretch(i, cuts[k] + part * width,
                    part == 7 ? cuts[k + 1] : cuts[k] + (part + 1) * width);
      }
    }
  }
  if (!(rough > 0)) return;  // a path of length 0
  tolerance_ = 1e-9 * rough / static_cast<double>(segments);
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < segments; ++i) {
    starts_.push_back(length_);
    pieces.clear();
    length_ += cut(i, pieces);
  }
}

double ConstantSpeedPath::speed(std::size_t segment, double t) const {
  double sum = 0;
  for (const TrackCurve& component : components_) {
    const double slope = component.segment_slope(segment, t);
    sum += slope * slope;
  }
  return std::sqrt(sum);
}

double ConstantSpeedPath::stretch(std::size_t segment, double t0,
                                  double t1) const {
  const double middle = (t0 + t1) / 2;
  const double half = (t1 - t0) / 2;
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    sum += gauss_weights[k] * (speed(segment, middle - half * gauss_nodes[k]) +
                               speed(segment, middle + half * gauss_nodes[k]));
  }
  return sum * half;
}

double ConstantSpeedPath::cut(std::size_t segment,
                              std::vector<Piece>& pieces) const {
  const std::vector<double> cuts =
      segment_cuts(components_.front().segment_curve(segment));
  double total = 0;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    add_pieces(segment, cuts[k], cuts[k + 1],
               stretch(segment, cuts[k], cuts[k + 1]), 0, pieces, total);
  }
  return total;
}

void ConstantSpeedPath::add_pieces(std::size_t segment, double t0, double t1,
                                   double length, int depth,
                                   std::vector<Piece>& pieces,
                                   double& total) const {
  const double middle = (t0 + t1) / 2;
  const double left = stretch(segment, t0, middle);
  const double right = stretch(segment, middle, t1);
  // Where the speed turns sharply, at a point where the path stops and
  // turns, the halving goes on, but not past pieces of 2^-24 of a
  // segment: on them the error of such a turn is below 10^-14 of the
  // segment's length. A difference within 10^-10 of the halves' sum is
  // agreement, however small the tolerance.
  const double difference = std::fabs(left + right - length);
  if (difference > tolerance_ * (t1 - t0) &&
      difference > 1e-10 * (left + right) && depth < 24) {
    add_pieces(segment, t0, middle, left, depth + 1, pieces, total);
    add_pieces(segment, middle, t1, right, depth + 1, pieces, total);
    return;
  }
  pieces.push_back({t0, middle, total});
  total += left;
  pieces.push_back({middle, t1, total});
  total += right;
}

ConstantSpeedPath::Place ConstantSpeedPath::place(std::int64_t frame) const {
  if (frame == cached_frame_ && cached_place_.t >= 0) return cached_place_;
  const std::vector<Key>& keys = components_.front().keys();
  const double target =
      length_ * (static_cast<double>(frame - keys.front().frame) /
                 static_cast<double>(keys.back().frame - keys.front().frame));
  // The last segment that begins at or before the target, then the last of
  // its pieces that does; a segment of length 0 is never chosen, as the
  // next begins where it does.
  const std::size_t segment =
      static_cast<std::size_t>(
          std::upper_bound(starts_.begin(), starts_.end(), target) -
          starts_.begin()) -
      1;
  if (segment != pieces_segment_) {
    pieces_.clear();
    cut(segment, pieces_);
    pieces_segment_ = segment;
  }
  const double into = target - starts_[segment];
  const auto after = std::upper_bound(
      pieces_.begin(), pieces_.end(), into,
      [](double length, const Piece& piece) { return length < piece.before; });
  const Piece& piece = *(after - 1);
  const double end = after != pieces_.end() ? after->before
                     : segment + 1 < starts_.size()
                         ? starts_[segment + 1] - starts_[segment]
                         : length_ - starts_[segment];
  // Newton's method on the length from the piece's start, kept within the
  // bracket [low, high] by halving it where a step would leave it.
  double low = piece.t0;
  double high = piece.t1;
  double t = end > piece.before
                 ? piece.t0 + (piece.t1 - piece.t0) * (into - piece.before) /
                                  (end - piece.before)
                 : piece.t0;
  t = std::clamp(t, low, high);
  for (int step = 0; step < 100; ++step) {
    const double miss = piece.before + stretch(segment, piece.t0, t) - into;
    if (std::fabs(miss) <= 1e-13 * length_) break;
    if (miss < 0) {
      low = t;
    } else {
      high = t;
    }
    const double speed_here = speed(segment, t);
    const double newton = speed_here > 0 ? t - miss / speed_here : low;
    const double next =
        newton > low && newton < high ? newton : low + (high - low) / 2;
    if (next <= low || next >= high) break;  // the bracket is one double wide
    t = next;
  }
  cached_frame_ = frame;
  cached_place_ = {segment, t};
  return cached_place_;
}

double ConstantSpeedPath::path_frame(std::int64_t frame) const {
  const std::vector<Key>& keys = components_.front().keys();
  if (frame <= keys.front().frame || length_ == 0) {
    return static_cast<double>(keys.front().frame);
  }
  if (frame >= keys.back().frame) return static_cast<double>(keys.back().frame);
  const Place at = place(frame);
  const double from = static_cast<double>(keys[at.segment].frame);
  return from + at.t * (static_cast<double>(keys[at.segment + 1].frame) - from);
}

double ConstantSpeedPath::value(std::int64_t frame, int component) const {
  const TrackCurve& curve = components_[static_cast<std::size_t>(component)];
  const std::vector<Key>& keys = curve.keys();
  const LoopPlace loop =
      loop_place(curve.loop(), keys.front().frame, keys.back().frame, frame);
  double value;
  if (loop.frame <= keys.front().frame || length_ == 0) {
    value = keys.front().value;
  } else if (loop.frame >= keys.back().frame) {
    value = keys.back().value;
  } else {
    const Place at = place(loop.frame);
    value = curve.segment_value(at.segment, at.t);
  }
  if (loop.loops == 0) return value;
  return value + static_cast<double>(loop.loops) *
                     (keys.back().value - keys.front().value);
}

}  // namespace korvel
