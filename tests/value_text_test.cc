#include "value_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>

namespace {

struct ValueCase {
  float value;
  const char* text;
};

const ValueCase kValues[] = {
    {2.5f, "2.500"},
    {0.1f, "0.100"},
    {-0.125f, "-0.125"},
    {2.0005f, "2.000"},  // the float lies below the half
    {1.2345f, "1.235"},  // the float lies above the half
    {0.0625f, "0.063"},  // exact halves round away from zero
    {-0.0625f, "-0.063"},
    {-0.0004f, "-0.000"},  // below zero keeps its sign
    {-0.0f, "0.000"},
    {0.0f, "0.000"},
    {1000000.0f, "1000000.000"},
    {0.9995f, "0.999"},
    {0.9996f, "1.000"},  // rounding carries into the integer part
    {-999.9995f, "-1000.000"},
    {8388607.5f, "8388607.500"},
    {16777217.0f, "16777216.000"},
    {1e20f, "100000002004087734272.000"},
    {FLT_MAX, "340282346638528859811704183484516925440.000"},
    {-FLT_MAX, "-340282346638528859811704183484516925440.000"},
    {std::numeric_limits<float>::denorm_min(), "0.000"},
    {-std::numeric_limits<float>::denorm_min(), "-0.000"},
    {FLT_MIN, "0.000"},
};

TEST(ValueTextTest, ExactValueRoundedToThousandths) {
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.text);
    std::string text = "x";
    append_value_text(c.value, text);
    EXPECT_EQ(std::string("x") + c.text, text);
  }
}

}  // namespace
