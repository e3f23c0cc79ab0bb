// What --list-parameters prints: every parameter of the effect with its key, name, unit, range, default and the
// formats that reach it, in aligned columns.
#pragma once

#include "host/common/IHostedEffect.h"

#include <ostream>

namespace Host {

// [main thread] Prints the effect's parameters in its own order.
void printParameterList(std::ostream& out, IHostedEffect& effect);

} // namespace Host
