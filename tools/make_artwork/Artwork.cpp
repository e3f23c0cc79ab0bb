/*
 * Runs the artwork from font files to PNG files: loadFonts fills the faces, drawArtwork paints
 * with them and checks the set against the layout, and writeArtwork saves it. Each step returns
 * false with a message at its first failure, and results made before that stay in place.
 */
#include "tools/make_artwork/Artwork.h"

#include <fstream>
#include <iterator>

namespace Artwork {

namespace {

bool readFile(const std::string& path, std::vector<char>& bytes, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (file)
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // A failed open sets failbit without eofbit and ends here, leaving bytes untouched. The buffer
    // iterators don't change the stream's state at the end, so an empty file passes on to the next
    // test.
    if (!file.good() && !file.eof()) {
        error = "cannot read " + path;
        return false;
    }
    if (bytes.empty()) {
        error = "cannot read " + path + " (missing or empty)";
        return false;
    }
    return true;
}

}  // namespace

bool loadFonts(const std::string& regularPath, const std::string& boldPath, Fonts& fonts, std::string& error)
{
    return readFile(regularPath, fonts.regular, error) && readFile(boldPath, fonts.bold, error);
}

bool drawArtwork(const Fonts& fonts, ImageSet& images, std::string& error)
{
    // Leftovers from an earlier call would upset the count check at the end.
    images.clear();
    drawKnobStrips(fonts, images);
    drawControls(fonts, images);
    drawMeters(fonts, images);
    if (!drawBackgrounds(fonts, images, error))
        return false;
    // Exactly the images of the layout, each at its size.
    for (const EditorLayout::ImageSpec& spec : EditorLayout::kAllImages) {
        auto it = images.find(spec.name);
        // Frames are stacked, so 3 frames of height 20 need an image 60 high.
        if (it == images.end() || it->second.width() != spec.width ||
            it->second.height() != spec.height * spec.frames) {
            error = std::string("the artwork has no image ") + spec.name + " of the layout's size";
            return false;
        }
    }
    // Every layout name was found above, so with distinct names a differing count means an extra
    // image.
    if (images.size() != (size_t)EditorLayout::kImageCount) {
        error = "the artwork drew an image the layout does not name";
        return false;
    }
    return true;
}

bool writeArtwork(const ImageSet& images, const std::string& folder, std::string& error)
{
    for (const auto& [name, image] : images) {
        if (!image.writePng(folder + "/" + name, error))
            return false;
    }
    return true;
}

}  // namespace Artwork
