// A preset name of the effect as a text property: the whole preset's name and each band's compressor and DPC
// preset names, all with the key "PRESETNAME". The text lives in the effect's name field (the property's user
// data), which the effect writes under its state lock.
//
// A text set through the property (the name field's commit) is a name the user typed: it is cleaned
// (Core::cleanTypedName) before it is stored and the listeners are told, so that no name the effect holds can lead
// a preset file out of its folder. It is cleaned as every preset name the effect takes in (Core::cleanOutsideName),
// except that a name "Category/Name" of two plain parts keeps its '/': "Save Preset" writes it into that category
// folder. The names a state or a preset file brings, and those the effect's setters take, are always cleaned
// whole, so such a name comes back from a saved state as "Category-Name".
#pragma once

#include "framework/CProperty.h"

class CPresetNameProperty : public Norix::CProperty {
public:
    // [main/UI thread] Stores text cleaned, cut to the name field (never inside a character) and terminated, and
    // tells the listeners as every text property does. Null is ignored.
    void setValueFromText(const char* text) override;
};
