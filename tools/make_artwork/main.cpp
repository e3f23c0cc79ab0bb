// Draws the editor's artwork into the resource archive's staging folder, before the archive is packed, and a
// preview of the whole window for a person to look at (not packed). Runs on the build machine; the same fonts
// give the same bytes on every build. Any failure ends the build with a message naming what failed.
//
//   make_artwork <staging folder> <preview.png> <regular face.ttf> <bold face.ttf>
#include "tools/make_artwork/Artwork.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: make_artwork <staging folder> <preview.png> <regular.ttf> <bold.ttf>\n");
        return 2;
    }
    std::string error;
    Artwork::Fonts fonts;
    if (!Artwork::loadFonts(argv[3], argv[4], fonts, error)) {
        fprintf(stderr, "make_artwork: %s\n", error.c_str());
        return 1;
    }
    Artwork::ImageSet images;
    if (!Artwork::drawArtwork(fonts, images, error)) {
        fprintf(stderr, "make_artwork: %s\n", error.c_str());
        return 1;
    }
    std::error_code failed;
    std::filesystem::create_directories(argv[1], failed);
    if (failed)
        error = "cannot create " + std::string(argv[1]) + ": " + failed.message();
    if (failed || !Artwork::writeArtwork(images, argv[1], error)) {
        fprintf(stderr, "make_artwork: %s\n", error.c_str());
        return 1;
    }
    if (!Artwork::drawPreview(fonts, images).writePng(argv[2], error)) {
        fprintf(stderr, "make_artwork: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
