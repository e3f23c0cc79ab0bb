// One crossover point of the bank: a filter section per channel (0 left, 1 right), both always carrying the same
// design, and two flags.
#pragma once

#include "engine/crossover/CFilterSection.h"

struct CCrossover {
    // [main thread] Both sections with maxOrder 8; enabled, channels not linked.
    CCrossover() : sections{CFilterSection(CFilterSection::kMaxOrder), CFilterSection(CFilterSection::kMaxOrder)} {}

    CFilterSection sections[2];
    bool enabled = true;
    bool linkedChannels = false;
};
