// The dynamics-processor base lives in the DSP toolbox, where the toolbox's own limiter and delay-buffer set derive
// from it too; the engine's compressor and limiter keep including it under this name.
#pragma once

#include "dsp/CDynamicsProcessor.h"
