/*
 * Turns a format into its command-line name; values without a case give "inproc" too.
 */
#include "host/common/EffectFormat.h"

namespace Host {

const char* formatName(EffectFormat format)
{
    switch (format) {
    case EffectFormat::Vst2:
        return "vst2";
    case EffectFormat::Vst3:
        return "vst3";
    case EffectFormat::InProcess:
        break;
    }
    return "inproc";
}

} // namespace Host
