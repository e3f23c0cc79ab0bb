/*
 * Saves a 32-bit pixel buffer as a PNG file, one row at a time through a reused row buffer. Each
 * row is reordered from blue-green-red to red-green-blue and, on request, divided by its alpha. A
 * failed start, a libpng error and a failed close each give false, while the caller keeps the
 * pixels.
 */
#include "support/PngWriter.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace TestSupport {

bool writePng(const std::string& path, const unsigned char* firstRow, unsigned width, unsigned height, int stride,
              bool premultiplied)
{
    if (firstRow == nullptr || width == 0 || height == 0) {
        fprintf(stderr, "writePng: no pixels for %s\n", path.c_str());
        return false;
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        fprintf(stderr, "writePng: cannot open %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    // Built before setjmp, so that a longjmp out of libpng cannot skip its construction and it is
    // destroyed normally on both paths.
    std::vector<unsigned char> row(4 * (size_t)width);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        fprintf(stderr, "writePng: cannot write %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < height; ++y) {
        // The cast makes the product signed; unsigned y times a negative stride would otherwise
        // wrap round.
        const unsigned char* p = firstRow + (ptrdiff_t)y * stride;
        for (unsigned x = 0; x < width; ++x, p += 4) {
            unsigned b = p[0], g = p[1], r = p[2];
            const unsigned a = p[3];
            // Alpha 0 would divide by zero and 255 changes nothing. With alpha 128, a stored 64
            // becomes 64 * 255 / 128 = 127; a colour above its alpha is capped at 255.
            if (premultiplied && a != 0 && a != 255) {
                r = std::min(255u, r * 255u / a);
                g = std::min(255u, g * 255u / a);
                b = std::min(255u, b * 255u / a);
            }
            unsigned char* q = &row[4 * (size_t)x];
            q[0] = (unsigned char)r;
            q[1] = (unsigned char)g;
            q[2] = (unsigned char)b;
            q[3] = (unsigned char)a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    const bool closed = fclose(file) == 0;
    if (!closed) {
        fprintf(stderr, "writePng: cannot finish %s\n", path.c_str());
    }
    return closed;
}

std::string testOutputPath(const std::string& fileName)
{
#ifdef NORIX_TEST_OUTPUT_DIR
    return std::string(NORIX_TEST_OUTPUT_DIR) + "/" + fileName;
#else
    return fileName;
#endif
}

}  // namespace TestSupport
