// The rules that choose the preset browser's content root while the user has chosen none, over what was found of
// each folder on disk. They stand apart from the file system so that every case holds for every user: root writes
// almost everywhere, yet the rules are there for the users who cannot.
#pragma once

namespace PresetFolderChoice {

// What the choice knows of a content root.
struct Facts {
    bool exists = false;       // the folder is there
    bool holdsPresets = false; // a preset file lies in its "Presets/", "comps/" or "dpc/" folder or a category of one
    bool writable = false;     // this user can save presets there: its preset folders can be written or made
};

enum class Candidate { Shared, Own };

// [any thread] The default content root: the shared one when it exists and holds presets (an installation for
// everyone put the factory presets there) or this user can write it; else the user's own one when it exists (an
// installation for this user); else the shared one when this user can make it; else the user's own one. A shared
// folder that holds nothing and belongs to someone else (made by another user's effect) is passed over: nothing
// could be saved or restored there.
Candidate chooseDefault(const Facts& shared, const Facts& own);

// [any thread] Whether a content root that was remembered only as the default it was then is chosen afresh: it
// holds no preset and this user cannot write it (nor make it). A folder the user chose is never chosen afresh.
bool choosesDefaultAgain(const Facts& remembered);

} // namespace PresetFolderChoice
