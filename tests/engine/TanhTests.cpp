#include <greylag/GreylagTanh.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
std::int32_t orderedBits (float f)
{
    std::int32_t i;
    std::memcpy (&i, &f, sizeof i);
    return i < 0 ? std::numeric_limits<std::int32_t>::min() - i : i;
}
} // namespace

// Within one unit in the last place of the correctly rounded value, over the whole float range
// the tube stage can see (every 97th float, both signs) and at the special values.
TEST (Tanh, IsAccurateToSinglePrecision)
{
    std::int64_t worst = 0;
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 97)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        for (float v : { x, -x })
        {
            const float expected = (float) std::tanh ((double) v);
            const auto ulps = std::abs ((std::int64_t) orderedBits (greylag::tanhSingle (v)) - orderedBits (expected));
            worst = std::max (worst, ulps);
        }
    }
    EXPECT_LE (worst, 1);

    EXPECT_EQ (greylag::tanhSingle (0.0f), 0.0f);
    EXPECT_EQ (greylag::tanhSingle (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (greylag::tanhSingle (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ (greylag::tanhSingle (std::numeric_limits<float>::denorm_min()),
               std::numeric_limits<float>::denorm_min());
    EXPECT_EQ (std::fabs (greylag::tanhSingle (std::numeric_limits<float>::quiet_NaN())), 1.0f); // bounded
}
