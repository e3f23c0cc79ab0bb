/*
 * Decides from the given facts alone and stops at the first shared hit, so the vector's order
 * settles ties.
 */
#include "engine/effect/PresetFolderChoice.h"

namespace PresetFolderChoice {

Choice chooseDefault(const Facts& own, const std::vector<Facts>& shared)
{
    if (!own.holdsPresets)
        for (size_t i = 0; i < shared.size(); ++i)
            if (shared[i].holdsPresets)
                return {Candidate::Shared, i};
    return {Candidate::Own, 0};
}

} // namespace PresetFolderChoice
