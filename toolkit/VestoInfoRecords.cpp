/*
 * Starts a text object's construction record with the toolkit's default font.
 */
#include "toolkit/VestoInfoRecords.h"

#include "toolkit/CFontDesc.h"

Vesto_TextObjectConstructorInfo::Vesto_TextObjectConstructorInfo() : font(Vesto::defaultFont) {}
