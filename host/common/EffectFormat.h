// The plug-in interfaces the host can drive an effect through, as the command line names them.
#pragma once

namespace Host {

enum class EffectFormat { InProcess, Vst2, Vst3 };

// "inproc", "vst2" or "vst3".
const char* formatName(EffectFormat format);

} // namespace Host
