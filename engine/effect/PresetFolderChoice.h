// The rule that chooses the preset browser's content root while the user has chosen none, over what was found of
// each folder on disk; a content root remembered only as the default it was then is chosen by it again at each
// start. It stands apart from the file system so that every case holds for every user. Who may write a folder has
// no part in it: root writes almost everywhere, yet an empty folder that root could fill is no more use to root
// than to anyone else.
#pragma once

#include <cstddef>
#include <vector>

namespace PresetFolderChoice {

// What the choice knows of a content root.
struct Facts {
    bool holdsPresets = false; // a preset file lies in its "Presets/", "comps/" or "dpc/" folder or a category of one
};

enum class Candidate { Shared, Own };

struct Choice {
    Candidate candidate = Candidate::Own;
    size_t shared = 0; // for Candidate::Shared: which shared one, counted in the search path's order
};

// [any thread] The default content root, searched for as the XDG rules search data: the user's own one, then the
// shared ones in the order of the shared data folders' search path. The first that holds presets is the default
// (the user's own presets, else an installation for everyone); when none does, the user's own one, where the preset
// folders are made. A shared one that holds no preset is never the default, whoever may write it.
Choice chooseDefault(const Facts& own, const std::vector<Facts>& shared);

} // namespace PresetFolderChoice
