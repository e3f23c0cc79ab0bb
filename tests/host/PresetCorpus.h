// Damaged copies of a program file of the effect (an .fxp holding the effect's "OXR-MBC-Preset" container), each
// named for its damage: cuts, the file's header fields, the container's header and compressed payload, the
// sub-chunks of its body (repacked, so that the container itself unpacks), and the contents of a parameter group
// and of a DPC pattern (repacked too, so that only what they hold is wrong).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PresetCorpus {

struct Damaged {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The undamaged file repacked through the same steps as the damaged ones (a control: it loads like the original).
std::vector<uint8_t> repacked(const std::vector<uint8_t>& file);

// Every damaged copy of file. Empty when file is not a program file with a container that unpacks.
std::vector<Damaged> damagedCopies(const std::vector<uint8_t>& file);

} // namespace PresetCorpus
