// Deterministic mutations of a valid input, for bounded fuzz loops over readers (run under AddressSanitizer:
// a reader that reads outside its buffer fails there).
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace TestSupport {

class Mutator {
public:
    explicit Mutator(uint32_t seed) : random_(seed) {}

    // A copy of valid with one to four of: a flipped byte, a 32-bit field (at a 4-byte boundary of the first
    // headerBytes) set to an extreme or random value, the end cut off, or junk appended.
    std::vector<uint8_t> mutate(const std::vector<uint8_t>& valid, size_t headerBytes)
    {
        std::vector<uint8_t> bytes = valid;
        int steps = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < steps; ++i) {
            switch (next() % 5) {
            case 0:
            case 1:
                if (!bytes.empty()) {
                    bytes[next() % bytes.size()] ^= static_cast<uint8_t>(1 + next() % 255);
                }
                break;
            case 2: {
                size_t span = headerBytes < bytes.size() ? headerBytes : bytes.size();
                if (span >= 4) {
                    size_t at = (next() % (span / 4)) * 4;
                    static const uint32_t kValues[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 40, 44, 279, 4097};
                    uint32_t value = (next() & 1) ? kValues[next() % 9] : next();
                    memcpy(bytes.data() + at, &value, 4);
                }
                break;
            }
            case 3:
                if (!bytes.empty()) {
                    bytes.resize(next() % bytes.size());
                }
                break;
            default:
                for (uint32_t n = next() % 64; n > 0; --n) {
                    bytes.push_back(static_cast<uint8_t>(next()));
                }
                break;
            }
        }
        return bytes;
    }

    uint32_t next() { return static_cast<uint32_t>(random_()); }

private:
    std::mt19937 random_;
};

}  // namespace TestSupport
