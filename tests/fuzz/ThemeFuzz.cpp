// The theme reader on any text: it must return a theme whose every size is a finite number.

#include "FuzzSupport.h"

#include <tests/hw/ReaderTestSupport.h>

#include <cmath>

using namespace kelderwick;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto theme = hw::Theme::fromJson (kwt7::fuzz::utf8Text (data, size));
    for (const auto& [key, value] : test::defaultSizes)
        KWT7_FUZZ_CHECK (theme.size (key) != nullptr && std::isfinite (*theme.size (key)));
    for (const auto& [key, value] : test::defaultColours)
        KWT7_FUZZ_CHECK (theme.colour (key) != nullptr);
    return 0;
}
