// Test support for the canvas tests: a canvas over a buffer of its own, pixel access, and the two faces read from
// the embedded archive.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/VectorCanvas.h"

struct Bgra {
    int b, g, r, a;
    friend bool operator==(const Bgra&, const Bgra&) = default;
};
inline std::ostream& operator<<(std::ostream& os, const Bgra& p)
{
    return os << "(b " << p.b << ", g " << p.g << ", r " << p.r << ", a " << p.a << ")";
}

// A small seeded generator for random scenes (the same sequence on every platform).
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    double between(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() % 100001) / 100000.0; }
    uint8_t byte() { return static_cast<uint8_t>(next()); }

private:
    uint32_t state_;
};

// Pixels in memory, top-down rows.
struct PixelBuffer {
    unsigned width, height;
    std::vector<uint32_t> words;
    PixelBuffer(unsigned w, unsigned h, uint32_t fill = 0) : width(w), height(h), words((size_t)w * h, fill) {}
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words.data()); }
    CanvasImage image() { return CanvasImage::make(bytes(), width, (int)height, (int)width * 4); }
    Bgra at(unsigned x, unsigned y) const
    {
        const uint32_t v = words[(size_t)y * width + x];
        return Bgra{int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)};
    }
    void set(unsigned x, unsigned y, Bgra p)
    {
        words[(size_t)y * width + x] = uint32_t(p.a) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b);
    }
};

// A canvas attached top-down to a buffer of its own.
struct CanvasOn {
    PixelBuffer pixels;
    VectorCanvas canvas;
    CanvasOn(unsigned w, unsigned h, uint32_t fill = 0) : pixels(w, h, fill)
    {
        canvas.attach(pixels.bytes(), w, h, (int)w * 4);
    }
    Bgra at(unsigned x, unsigned y) const { return pixels.at(x, y); }
};

// The bytes of a face packed into the embedded archive ("arial.ttf", "arialbd.ttf"); empty when absent. Read
// once and kept for the life of the test program, as the toolkit keeps its font bytes.
const std::vector<unsigned char>& archiveFont(const char* name);

// Pixels of a rectangle whose colour differs from the background: the box of inked pixels.
struct InkBox {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool empty() const { return x2 < x1; }
};
InkBox inkBox(const PixelBuffer& pixels, uint32_t background);

// Writes the buffer as a PNG into the build tree for a person to look at.
void savePicture(const PixelBuffer& pixels, const std::string& fileName, bool premultiplied = false);
