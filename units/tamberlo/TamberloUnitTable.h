/*
 * Declares the Tamberlo unit table: five deviation rows and their table.
 */
#pragma once

#include <client/hw/core/HwUnitTable.h>

namespace kelderwick::unit::tables
{

struct Tamberlo
{
    static const Table::Entry entries[5];
    static const Table table;
};

} // namespace kelderwick::unit::tables
