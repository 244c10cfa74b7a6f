// The failed units named in the output of "systemctl --failed --no-pager --plain": one unit
// per line of its table, before the legend.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace logs {

// The unit names, in their order, of the lines whose first word is a unit name (a name with
// one of the unit types' suffixes, of the characters unit names are made of) and that say
// "failed"; the heading, the legend and the count line name none.
std::vector<std::u16string> failedUnitsIn(std::u16string_view output);

}  // namespace logs
