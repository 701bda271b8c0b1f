// The scanner of a number's text with the array file's and the key file's
// parameters, the float and double reading of what it finds, and the float
// range of a number's text.
#include "common/number_syntax.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace korvel {

namespace {

struct ScanCase {
  const char* text;
  BareExponent bare;
  std::size_t length;  // of the number's text, 0 for none
  std::size_t read;
};

constexpr BareExponent dropped = BareExponent::dropped;
constexpr BareExponent refused = BareExponent::refused;

const ScanCase kScans[] = {
    {"12", dropped, 2, 2},
    {"-1.5e+3x", dropped, 7, 7},
    {"+.5", refused, 3, 3},
    {"5.", refused, 2, 2},
    {"007 1", refused, 3, 3},
    {"1.2.3", dropped, 3, 3},
    {"1e5e6", refused, 3, 3},
    {"2E-07", refused, 5, 5},
    // The array file reads "1e" as 1, its marker and sign read and dropped;
    // the key file has no number there.
    {"1e", dropped, 1, 2},
    {"1e", refused, 0, 2},
    {"1e+", dropped, 1, 3},
    {"1e+", refused, 0, 3},
    {"1.E-x", dropped, 2, 4},
    {"1.E-x", refused, 0, 4},
    // No digit: what came before it is read, and no number stands there.
    {"", dropped, 0, 0},
    {"x1", dropped, 0, 0},
    {"e5", dropped, 0, 0},
    {"-", dropped, 0, 1},
    {"+-1", dropped, 0, 1},
    {".", refused, 0, 1},
    {"-.e5", dropped, 0, 2},
};

TEST(NumberSyntaxTest, ScanReadsTheNumberAtTheStart) {
  for (const ScanCase& c : kScans) {
    SCOPED_TRACE(std::string(c.text) +
                 (c.bare == dropped ? " (dropped)" : " (refused)"));
    const NumberScan scan = scan_number(c.text, c.bare);
    EXPECT_EQ(c.length, scan.length);
    EXPECT_EQ(c.read, scan.read);
  }
}

struct FloatCase {
  const char* number;
  FloatFit fit;
  float value;  // compared bit for bit where it fits
};

const FloatCase kFloats[] = {
    {"1.5", FloatFit::fits, 1.5f},
    {"+2", FloatFit::fits, 2.0f},
    {"-0", FloatFit::fits, -0.0f},
    {"3.40282356e38", FloatFit::fits, std::numeric_limits<float>::max()},
    {"1e-45", FloatFit::fits, 0x1p-149f},
    {"0.7e-45", FloatFit::fits, 0.0f},
    {"-1e-50", FloatFit::fits, -0.0f},
    {"3.40282357e38", FloatFit::beyond_range, 0},
    {"-1e39", FloatFit::beyond_range, 0},
    {"", FloatFit::unreadable, 0},
    {"x", FloatFit::unreadable, 0},
    {"1x", FloatFit::unreadable, 0},
};

TEST(NumberSyntaxTest, ReadFloatGivesTheNearestFloatOrItsFault) {
  for (const FloatCase& c : kFloats) {
    SCOPED_TRACE(c.number);
    float value = 0;
    EXPECT_EQ(c.fit, read_float(c.number, value));
    if (c.fit == FloatFit::fits) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(c.value),
                std::bit_cast<std::uint32_t>(value));
    }
  }
}

TEST(NumberSyntaxTest, ReadDoubleGivesTheNearestDouble) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* number;
    double value;  // compared bit for bit
  } cases[] = {
      {"+0.5", 0.5},
      {"1e39", 1e39},  // beyond the float range, within the double's
      {"0.7e-45", 0.7e-45},
      {"5e-324", std::numeric_limits<double>::denorm_min()},
      {"1e400", infinity},
      {"-1e400", -infinity},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.value),
              std::bit_cast<std::uint64_t>(read_double(c.number)));
  }
}

TEST(NumberSyntaxTest, BeyondTheFloatRangeIsPastTheHalfwayPoint) {
  const struct {
    const char* number;
    bool beyond;
  } cases[] = {
      {"3.4028234e38", false},
      {"3.40282356e38", false},
      {"-3.40282356e38", false},
      {"+3.40282357e38", true},
      {"3.40282357e38", true},
      {"-3.5e38", true},
      {"0.0000001e45", false},
      {"1e39", true},
      {"0.0000001e46", true},
      {"1e-50", false},
      {"-1e-400", false},
      {"0e999", false},
      {"1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(c.beyond, beyond_float_range(c.number));
  }
}

}  // namespace

}  // namespace korvel
