// A small PNG writer: the tests that draw save what they drew into the build tree for a person to look at, and the
// artwork generator writes the editor's images with it.
// Pixels are 32-bit, bytes blue, green, red, alpha in memory (the canvas's layout); rows are read top-down from
// firstRow with a stride in bytes (negative for bottom-up storage).
#pragma once

#include <string>

namespace TestSupport {

// Writes the image as an 8-bit RGBA PNG. premultiplied: the pixels' colours are premultiplied by alpha and are
// turned back into straight colours for the file. Answers false (with a message on stderr) when it cannot write.
bool writePng(const std::string& path, const unsigned char* firstRow, unsigned width, unsigned height, int stride,
              bool premultiplied = false);

// Where a test writes a picture: the build tree folder of the test binaries (NORIX_TEST_OUTPUT_DIR of the support
// library).
std::string testOutputPath(const std::string& fileName);

}  // namespace TestSupport
