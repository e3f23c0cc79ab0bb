/*
 * Sets the text record's font here, so the header needs only CFontDesc's forward declaration.
 */
#include "toolkit/views/VestoInfoRecords.h"

#include "toolkit/drawing/CFontDesc.h"

Vesto_TextObjectConstructorInfo::Vesto_TextObjectConstructorInfo() : font(Vesto::defaultFont) {}
