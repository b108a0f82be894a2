// The face layout reader on any text: it must return, and what it returns must keep the reader's
// promises, before and after validation.

#include "FuzzSupport.h"

#include <tests/hw/ReaderTestSupport.h>

#include <algorithm>
#include <cmath>

using namespace kelderwick;

namespace
{
// Both coordinates of every point must be non-NaN and the points ascending. NaN is checked
// separately because every comparison with NaN is false, so `is_sorted` alone would let one
// through.
bool sortedWithoutNaN (const hw::ControlSpec::Points& points)
{
    return std::none_of (points.begin(), points.end(),
                         [] (auto p) { return std::isnan (p.first) || std::isnan (p.second); }) &&
           std::is_sorted (points.begin(), points.end());
}

// These are the promises checked on each parsed layout: every control's scale and marks are sorted
// and NaN-free, and its kind lies within the enum up to display. Where a format is set, artScale
// is at least 1. Every error message is non-empty.
void check (const hw::FaceLayout& layout)
{
    for (const auto& control : layout.controls)
    {
        KWT7_FUZZ_CHECK (sortedWithoutNaN (control.scale));
        KWT7_FUZZ_CHECK (sortedWithoutNaN (control.marks));
        KWT7_FUZZ_CHECK ((int) control.kind >= 0 && control.kind <= hw::ControlSpec::Kind::display);
    }
    if (layout.format.isNotEmpty())
        KWT7_FUZZ_CHECK (layout.artScale >= 1.0f);
    for (const auto& error : layout.errors)
        KWT7_FUZZ_CHECK (error.isNotEmpty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // These are built once per process and shared by every input, so each run parses against the
    // same parameter ids and bindings.
    static const auto paramIds = test::limiterParamIds();
    static const auto bindings = test::limiterBindings();

    auto layout = hw::FaceLayout::parse (kwt7::fuzz::utf8Text (data, size), paramIds, bindings);
    check (layout);
    const auto found = layout.errors.size();
    // Validation may add errors but must keep those the parse found, and the layout must still
    // keep every promise afterwards.
    layout.validate (paramIds);
    KWT7_FUZZ_CHECK (layout.errors.size() >= found);
    check (layout);
    return 0;
}
