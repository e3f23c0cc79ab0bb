#include "toolkit/views/VestoInfoRecords.h"

#include "toolkit/text/CFontDesc.h"

Vesto_TextObjectConstructorInfo::Vesto_TextObjectConstructorInfo() : font(Vesto::defaultFont) {}
