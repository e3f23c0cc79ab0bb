// The editor's palette: an amber for texts and highlights, one pale blue in five strengths for lines, frames, fills
// and grids, and an olive for the DPC envelope. Every colour is partly transparent, so it blends with what lies
// beneath. They are compile-time constants: set before any code runs, the same on every thread.
#pragma once

#include "toolkit/base/CRgba.h"

// Texts and highlights: the readout line, value readouts, the displays' texts and hover lines, the system page.
inline constexpr CRgba kGuiAmber(250, 200, 60, 225);
// The pale blue (161, 163, 193) by strength.
inline constexpr CRgba kGuiPaleBlue20(161, 163, 193, 20);   // faint fills
inline constexpr CRgba kGuiPaleBlue60(161, 163, 193, 60);   // light fills and grids
inline constexpr CRgba kGuiPaleBlue120(161, 163, 193, 120); // grid and scale lines
inline constexpr CRgba kGuiPaleBlue130(161, 163, 193, 130); // boxes and fills
inline constexpr CRgba kGuiPaleBlue200(161, 163, 193, 200); // frames and strong lines
// The envelope of the DPC pattern editor.
inline constexpr CRgba kGuiOlive(162, 152, 43, 225);
