// The editor's artwork, drawn with the vector canvas: every image the editor loads from the resource archive,
// at the names, sizes and frame counts of the editor's layout (editor/common/EditorLayout.h), in one dark look, and a
// preview of the whole window.
//
// Drawing is deterministic: the same fonts give the same pixels, and the PNG files the same bytes, on every run.
#pragma once

#include "editor/common/EditorLayout.h"
#include "tools/make_artwork/ArtImage.h"
#include "tools/make_artwork/Painter.h"

#include <map>
#include <string>

namespace Artwork {

// Every image by its archive name.
using ImageSet = std::map<std::string, ArtImage>;

// Reads the two faces from their files; false with a message naming the file that could not be read.
bool loadFonts(const std::string& regularPath, const std::string& boldPath, Fonts& fonts, std::string& error);

// Draws every image of EditorLayout::kAllImages; false with a message when a piece of the layout cannot be
// honoured (a label that would lie under a view).
bool drawArtwork(const Fonts& fonts, ImageSet& images, std::string& error);

// Writes every image as "<folder>/<name>"; false with a message naming the first file that failed.
bool writeArtwork(const ImageSet& images, const std::string& folder, std::string& error);

// The window as the editor would show it: the background with every image at its view's position (knobs
// mid-way, meters lit) and sample texts where views draw theirs.
ArtImage drawPreview(const Fonts& fonts, ImageSet& images);

// ---- The pieces (one file each), used by drawArtwork ----

// The knob strips: frame k points at the value k / (frames - 1).
void drawKnobStrips(const Fonts& fonts, ImageSet& images);
// Buttons, switches, arrows and handles.
void drawControls(const Fonts& fonts, ImageSet& images);
// The lit images of the LED meters and the clip light.
void drawMeters(const Fonts& fonts, ImageSet& images);
// The background and the images cut from it (top bar, scope, DPC panel); false with a message for a label that
// would lie under a view.
bool drawBackgrounds(const Fonts& fonts, ImageSet& images, std::string& error);

// The unlit LEDs of every meter and clip light, drawn where the lit images fall (background coordinates).
void drawUnlitLeds(Painter& painter);

// A strip of frames drawn one by one: draw(painter, value) paints one frame (its own image, origin top left).
ArtImage drawStrip(const EditorLayout::ImageSpec& spec, const Fonts& fonts,
                   const std::function<void(Painter&, double value, int frame)>& draw);

}  // namespace Artwork
