// A preset name of the effect as a text property: the whole preset's name and each band's compressor and DPC
// preset names, all with the key "PRESETNAME". The text lives in the effect's name field (the property's user
// data), which the effect writes under its state lock.
//
// A text set through the property (the name field's commit, a host's text) is a name from outside: it is cleaned as
// every preset name the effect takes in (Core::cleanOutsideName) before it is stored and the listeners are told,
// so that no name the effect holds can lead a preset file out of its folder.
#pragma once

#include "framework/CProperty.h"

class CPresetNameProperty : public Norix::CProperty {
public:
    // [main/UI thread] Stores text cleaned, cut to the name field (never inside a character) and terminated, and
    // tells the listeners as every text property does. Null is ignored.
    void setValueFromText(const char* text) override;
};
