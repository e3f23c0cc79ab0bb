#include "engine/effect/PresetFolderChoice.h"

namespace PresetFolderChoice {

Candidate chooseDefault(const Facts& shared, const Facts& own)
{
    if (shared.exists && (shared.holdsPresets || shared.writable))
        return Candidate::Shared;
    if (own.exists)
        return Candidate::Own;
    if (!shared.exists && shared.writable)
        return Candidate::Shared;
    return Candidate::Own;
}

bool choosesDefaultAgain(const Facts& remembered)
{
    return !remembered.holdsPresets && !remembered.writable;
}

} // namespace PresetFolderChoice
