#pragma once

namespace kelderwick::unit
{

// Measured deviations of individual hardware units from the nominal one, per control.
struct Table
{
    struct Entry
    {
        const char* control;
        const char* key;
        const char* source;
        const char* label;
        int mode;            // 0: a factor (identity 1); otherwise an offset or quantity (identity 0)
        double values[3][4]; // rows: both channels, left, right; columns: nominal unit, units 1 to 3
    };

    const char* name;
    const Entry* entries;
    int count;
    bool common;
};

inline double identityFor (int mode) noexcept
{
    return mode == 0 ? 1.0 : 0.0;
}

// values[row][unit] for units 1 to 3; the mode's identity for any other unit.
inline double valueOf (const Table::Entry& entry, int row, int unit) noexcept
{
    if (unit >= 1 && unit <= 3 && row >= 0 && row <= 2)
        return entry.values[row][unit];
    return identityFor (entry.mode);
}

} // namespace kelderwick::unit
