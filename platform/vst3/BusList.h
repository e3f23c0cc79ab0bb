// The busses of one media type and direction of a component.
#pragma once

#include "platform/vst3/vst3_processor.h"

#include <bit>
#include <vector>

namespace Steinberg {
namespace Vst {

struct Bus {
    String128 name;
    BusType busType = kMain;
    uint32 flags = 0;
    bool active = false;
    SpeakerArrangement arrangement = SpeakerArr::kEmpty; // audio busses
    int32 channelCount = 0;                              // event busses: MIDI channels

    int32 getChannelCount(MediaType type) const
    {
        return type == kAudio ? static_cast<int32>(std::popcount(arrangement)) : channelCount;
    }
};

struct BusList {
    BusList(MediaType type, BusDirection direction) : mediaType(type), busDirection(direction) {}

    MediaType mediaType;
    BusDirection busDirection;
    std::vector<Bus> busses;

    int32 count() const { return static_cast<int32>(busses.size()); }
    Bus* at(int32 index) { return index >= 0 && index < count() ? &busses[static_cast<size_t>(index)] : nullptr; }
};

} // namespace Vst
} // namespace Steinberg
