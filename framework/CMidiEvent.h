// One MIDI event of a block. The adapter fills the sample offset and the raw bytes (and starts every record
// cleared); NorixOS::processEvents decodes the rest.
#pragma once

#include <cstdint>

namespace Norix {

// Decoded event types.
enum MidiEventType : int32_t {
    kMidiNoteOff = 128,
    kMidiNoteOn = 144,
    kMidiControlChange = 176,
    kMidiPitchBend = 224,
    kMidiAllNotesOff = 65281,
    kMidiAllSoundOff = 65282,
};

struct CMidiEvent {
    int32_t sampleOffset = 0; // frame within the block
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t data3 = 0;        // a fourth raw byte some hosts carry; not decoded
    int32_t note = 0;
    int32_t type = 0;         // one of MidiEventType
    float velocity = 0.0f;    // 0 to 1
    float value = 0.0f;       // pitch bend -1 to 1, controller value 0 to 1
    int32_t controller = 0;
    uint8_t channel = 0;      // 0 to 15
};

} // namespace Norix
