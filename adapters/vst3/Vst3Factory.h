// The VST 3 class entry of one plug-in of the product description.
#pragma once

#include "framework/CPluginDescriptor.h"
#include "platform/vst3/vst3_factory.h"

// [main thread] Fills info (zeroed first) for descriptor: class id "duAd" "NVCG" "WRPR" + the unique id (most
// significant byte first), any number of instances, "Audio Module Class", sub-categories "Instrument" for
// instruments and "Fx|Brackmoor" otherwise, the descriptor's name, vendor and version, SDK "VST 3.1.0".
void makeVst3ClassInfo(const Norix::CPluginDescriptor& descriptor, Steinberg::PClassInfo2& info);
