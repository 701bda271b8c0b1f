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

}  // namespace korvel
