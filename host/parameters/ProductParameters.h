// The OXR multiband compressor's parameters as this program knows them from the effect's own parameter table:
// every row, in id order, with its host index. A plug-in loaded through a host interface publishes only the
// host-visible rows, by host index (VST 2.4) or parameter id (VST 3), with normalized values; this table gives
// them back their keys, names, units and ranges.
#pragma once

#include "framework/ProductIdentity.h"
#include "host/common/IHostedEffect.h"

#include <cstdint>
#include <vector>

namespace Host {

// [any thread] Every row of the table with the range it is declared with, settable set for the host-visible rows
// only, value NaN. The split frequencies carry the scale hosts see instead: the fixed span of their host values
// (fixedSpan), and keptApart.
const std::vector<ParameterInfo>& productParameters();

// [any thread] How many parameters hosts see (the rows with a host index).
int productHostParameterCount();

} // namespace Host
