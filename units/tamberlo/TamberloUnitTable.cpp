#include "TamberloUnitTable.h"

namespace kelderwick::unit::tables
{

// clang-format off
const Table::Entry Tamberlo::entries[5] = {
    { "threshold",       "comp.threshold", "reveng/Greylag", "threshold",                   1,
      { { 0.0, -0.004, 0.0, 0.0 },  { 0.0, -0.004, 0.0, 0.0 },  { 0.0, -0.004, 0.0, 0.0 } } },
    { "dc_threshold",    "comp.knee",      "reveng/Greylag", "dc threshold",                0,
      { { 1.0, 1.01952, 1.0, 1.0 }, { 1.0, 1.01952, 1.0, 1.0 }, { 1.0, 1.01952, 1.0, 1.0 } } },
    { "sc_filter",       "comp.sidechain", "reveng/Greylag", "sidechain filter",            0,
      { { 1.0, 0.99197, 1.0, 1.0 }, { 1.0, 0.99197, 1.0, 1.0 }, { 1.0, 0.99197, 1.0, 1.0 } } },
    { "output_gain",     "static.gain",    "reveng/Greylag", "output (always on)",          1,
      { { 0.0, -0.015, 0.0, 0.0 },  { 0.0, -0.014, 0.0, 0.0 },  { 0.0, -0.014, 0.0, 0.0 } } },
    { "output_coupling", "static.lf",      "reveng/Greylag", "output coupling (always on)", 5,
      { { 0.0, 2.497, 0.0, 0.0 },   { 0.0, 2.4962, 0.0, 0.0 },  { 0.0, 2.4665, 0.0, 0.0 } } },
};
// clang-format on

const Table Tamberlo::table { "Tamberlo", Tamberlo::entries, 5, false };

} // namespace kelderwick::unit::tables
