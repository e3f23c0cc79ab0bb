/*
 * Turns characters of a FreeType face into glyph data in one of four modes: a one-bit bitmap, grey
 * coverage, grey coverage stretched sideways for LCD subpixels, or an outline. A font is first
 * selected with loadFont and sized with setHeight, then setWidth; prepareGlyph then loads and
 * converts one character, leaving its bounds, advance, type and byte size in the engine, and
 * writeGlyphTo serializes that result. Settings that shape a glyph go into a signature text,
 * rebuilt on each change, by which the font cache tells one font from another. A face that can't
 * be opened or sized leaves no face current.
 */
#include "canvas/GlyphEngine.h"

#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <cstring>

#include <agg_renderer_scanline.h>

namespace {

// Outline decomposition: FreeType's contours into the integer path (26.6), y negated for a downward axis, every
// point through the glyph transform.
struct Decomposer {
    agg::path_storage_integer<agg::int32, 6>* path;
    const agg::trans_affine* transform;
    bool flip;

    // Converts one 26.6 point. The flip comes before the transform, so glyphTransform works on
    // coordinates whose y already points the way of the target. With flip and an identity
    // transform, y = 640 becomes 10.0, then -10.0, and is stored as -640.
    void point(const FT_Vector* v, agg::int32* x, agg::int32* y) const
    {
        double px = double(v->x) / 64.0;
        double py = double(v->y) / 64.0;
        if (flip) {
            py = -py;
        }
        transform->transform(&px, &py);
        *x = agg::int32(agg::iround(px * 64.0));
        *y = agg::int32(agg::iround(py * 64.0));
    }
    // FreeType hands the callbacks the untyped pointer given to FT_Outline_Decompose, which must
    // therefore be a Decomposer.
    static Decomposer* self(void* user) { return static_cast<Decomposer*>(user); }
    static int moveTo(const FT_Vector* to, void* user)
    {
        agg::int32 x, y;
        self(user)->point(to, &x, &y);
        self(user)->path->move_to(x, y);
        // Zero tells FreeType to go on; any other value would end the decomposition with an error.
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user)
    {
        agg::int32 x, y;
        self(user)->point(to, &x, &y);
        self(user)->path->line_to(x, y);
        return 0;
    }
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        agg::int32 cx, cy, x, y;
        self(user)->point(control, &cx, &cy);
        self(user)->point(to, &x, &y);
        self(user)->path->curve3(cx, cy, x, y);
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        agg::int32 x1, y1, x2, y2, x, y;
        self(user)->point(c1, &x1, &y1);
        self(user)->point(c2, &x2, &y2);
        self(user)->point(to, &x, &y);
        self(user)->path->curve4(x1, y1, x2, y2, x, y);
        return 0;
    }
};

}  // namespace

// At least one face is allowed, since loadFont closes the front face once the list is full and a
// limit of 0 would make it do so on an empty list.
GlyphEngine::GlyphEngine(unsigned maxFacesIn) : maxFaces(maxFacesIn == 0 ? 1 : maxFacesIn)
{
    faces.reserve(maxFaces);
    sourceCurves.approximation_scale(4.0);
    // The default weights add up to one over the five taps: 0.4 + 2 * 0.2 + 2 * 0.1. Rounding down
    // keeps the sum within a byte: full coverage gives 102 + 2 * 51 + 2 * 25 = 254.
    for (int i = 0; i < 256; ++i) {
        lcdPrimary[i] = (unsigned char)std::floor(0.4 * i);
        lcdSecondary[i] = (unsigned char)std::floor(0.2 * i);
        lcdTertiary[i] = (unsigned char)std::floor(0.1 * i);
    }
    rasterizer.gamma(agg::gamma_none());
    lastError = FT_Init_FreeType(&ftLibrary);
    // If FreeType fails to start, loadFont refuses every font and the destructor leaves the
    // library alone.
    libraryInitialized = lastError == 0;
}

GlyphEngine::~GlyphEngine()
{
    // Faces are closed before the library, because FT_Done_FreeType destroys the faces still open
    // and closing them afterwards would touch freed memory.
    for (Face& f : faces) {
        FT_Done_Face(f.face);
    }
    faces.clear();
    if (libraryInitialized) {
        FT_Done_FreeType(ftLibrary);
    }
}

// Without a current face the signature stays as it is, which is empty after dropCurrentFace. The
// change stamp steps at each rebuild, even when the text comes out the same.
void GlyphEngine::rebuildSignature()
{
    if (currentFace == nullptr || current < 0) {
        return;
    }
    char buffer[256];
    signature = faces[(size_t)current].name;
    // The first face known under a name has serial 0 and adds nothing; the second adds "#1".
    if (currentSerial > 0) {
        snprintf(buffer, sizeof buffer, "#%u", currentSerial);
        signature += buffer;
    }
    snprintf(buffer, sizeof buffer, ",%u,%d,%d,%d:%dx%d,%d,%d", (unsigned)charMap, (int)faceIndex, glyphMode,
             (int)resolution, (int)charHeight, (int)charWidth, hintingMode, flipY ? 1 : 0);
    signature += buffer;
    // The tail (the glyph transform and the fixed parameters) hardly ever changes: it is written again only when
    // one of its values did.
    const double values[kSignatureTailValues] = {glyphTransform.sx, glyphTransform.shy, glyphTransform.shx,
                                                 glyphTransform.sy, glyphTransform.tx,  glyphTransform.ty,
                                                 fauxWeight,        extraAdvance,       xScale};
    // The values are compared bit by bit, so 0.0 and -0.0 count as different; that costs one more
    // formatting and changes nothing else.
    if (signatureTail.empty() || memcmp(values, signatureTailValues, sizeof values) != 0) {
        char tail[1200];  // room for three doubles printed in full
        int n = snprintf(tail, sizeof tail, ",");
        for (int i = 0; i < 6; ++i) {
            // Matrix values are written as 16.16 fixed point in hexadecimal: 1.0 gives 00010000
            // and -1.0 gives FFFF0000. Changes smaller than 1/65536 may thus leave the text the
            // same.
            n += snprintf(tail + n, sizeof tail - (size_t)n, "%08X", (unsigned)(int)(values[i] * 65536.0));
        }
        snprintf(tail + n, sizeof tail - (size_t)n, ",%f,%f,%f", fauxWeight, extraAdvance, xScale);
        signatureTail = tail;
        memcpy(signatureTailValues, values, sizeof values);
    }
    signature += signatureTail;
    ++changeStamp;
}

// No face is current: the signature names none, so the font cache moves to an empty font and no glyph of the
// face used before is drawn under the font asked for.
void GlyphEngine::dropCurrentFace()
{
    current = -1;
    currentFace = nullptr;
    currentSerial = 0;
    signature.clear();
    ++changeStamp;
}

// Selects an open face or opens it, from memory when data is given and from the file called name
// otherwise. Data is compared by address and size, not by content, and FreeType reads it in place,
// so the caller must keep it alive and unchanged while the face is open.
bool GlyphEngine::loadFont(const char* name, unsigned faceIndexIn, int mode, const void* data, unsigned size)
{
    if (!libraryInitialized || name == nullptr) {
        return false;
    }
    lastError = 0;
    // Either a null pointer or a zero size means a file; both are cleared so that the comparisons
    // below treat the two cases alike.
    if (data == nullptr || size == 0) {
        data = nullptr;
        size = 0;
    }
    int found = -1;
    for (size_t i = 0; i < faces.size(); ++i) {
        const Face& f = faces[i];
        if (f.name == name && f.faceIndex == faceIndexIn && f.data == data && f.dataSize == size) {
            found = (int)i;
            break;
        }
    }
    if (found < 0) {
        // The face opened longest ago gives way, however recently it was used. Erasing it moves
        // the others down by one, so current = 3 becomes 2; if the closed face was the current
        // one, its pointer must be dropped too.
        if (faces.size() >= maxFaces) {
            FT_Done_Face(faces.front().face);
            faces.erase(faces.begin());
            if (current == 0) {
                current = -1;
                currentFace = nullptr;
            } else if (current > 0) {
                --current;
            }
        }
        FT_Face face = nullptr;
        if (data != nullptr) {
            lastError = FT_New_Memory_Face(ftLibrary, static_cast<const FT_Byte*>(data), (FT_Long)size,
                                           (FT_Long)faceIndexIn, &face);
        } else {
            lastError = FT_New_Face(ftLibrary, name, (FT_Long)faceIndexIn, &face);
        }
        if (lastError != 0) {
            dropCurrentFace();
            return false;
        }
        Face entry;
        entry.face = face;
        entry.name = name;
        entry.faceIndex = faceIndexIn;
        entry.data = data;
        entry.dataSize = size;
        // Faces are told apart by name, face index and data: a name seen before with other ones gets a serial
        // of its own, and with it a signature of its own.
        unsigned serial = 0;
        bool seen = false;
        unsigned sameName = 0;
        // The serial is the number of earlier entries with the same name. Entries stay when a face
        // is closed, so a face opened again gets its old serial, and with it the signature its
        // glyphs were cached under.
        for (const KnownFace& k : knownFaces) {
            if (k.name == name) {
                if (k.faceIndex == faceIndexIn && k.data == data && k.dataSize == size) {
                    serial = sameName;
                    seen = true;
                    break;
                }
                ++sameName;
            }
        }
        if (!seen) {
            serial = sameName;
            knownFaces.push_back({name, faceIndexIn, data, size});
        }
        entry.serial = serial;
        faces.push_back(entry);
        found = (int)faces.size() - 1;
    }
    current = found;
    currentFace = faces[(size_t)found].face;
    currentSerial = faces[(size_t)found].serial;
    faceIndex = faces[(size_t)found].faceIndex;
    glyphMode = mode;
    if (charHeight != 0) {
        applySize();  // a face re-selected or newly opened keeps the size last set until the caller sets one
    }
    rebuildSignature();
    return true;
}

// Tests the face alone, by the same four values as loadFont; mode, hinting and size are for the
// caller to compare, as setFont does.
bool GlyphEngine::isCurrentFace(const char* name, unsigned faceIndexIn, const void* data, unsigned size) const
{
    if (currentFace == nullptr || current < 0 || name == nullptr) {
        return false;
    }
    if (data == nullptr || size == 0) {
        data = nullptr;
        size = 0;
    }
    const Face& f = faces[(size_t)current];
    return f.name == name && f.faceIndex == faceIndexIn && f.data == data && f.dataSize == size;
}

// Returns the first face with this name, whatever its face index or data, or -1. The position
// holds only until loadFont closes a face and shifts the list.
int GlyphEngine::findFace(const char* name) const
{
    if (name == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < faces.size(); ++i) {
        if (faces[i].name == name) {
            return (int)i;
        }
    }
    return -1;
}

// Needs a current face. With a resolution the sizes are 26.6 points at that many dots per inch;
// without one they are whole pixels, the fraction cut off: 12.75 is held as 816 and gives 12. A
// zero width makes FreeType use the height for both.
bool GlyphEngine::applySize()
{
    FT_Error error;
    if (resolution != 0) {
        error = FT_Set_Char_Size(currentFace, charWidth, charHeight, resolution, resolution);
    } else {
        error = FT_Set_Pixel_Sizes(currentFace, charWidth >> 6, charHeight >> 6);
    }
    if (error != 0) {
        lastError = error;
        return false;
    }
    return true;
}

bool GlyphEngine::setHeight(double pixels)
{
    // The negated comparison also refuses NaN. Heights below 1/64 pixel would be cut to 0 and are
    // refused as well. A height refused here leaves the face and size as they were, whereas one
    // FreeType refuses drops the face.
    if (currentFace == nullptr || !(pixels > 0.0) || pixels * 64.0 >= 2147483647.0 || (unsigned)(pixels * 64.0) == 0) {
        return false;
    }
    charHeight = (unsigned)(pixels * 64.0);
    if (!applySize()) {
        dropCurrentFace();
        return false;
    }
    rebuildSignature();
    return true;
}

bool GlyphEngine::setWidth(double pixels)
{
    // Unlike a height, a width of zero is accepted: it means the same as the height.
    if (currentFace == nullptr || !(pixels >= 0.0) || pixels * 64.0 >= 2147483647.0) {
        return false;
    }
    charWidth = (unsigned)(pixels * 64.0);
    if (!applySize()) {
        dropCurrentFace();
        return false;
    }
    rebuildSignature();
    return true;
}

// Takes effect when prepareGlyph next loads a glyph; the new signature keeps glyphs made with
// other hinting apart.
void GlyphEngine::setHinting(int mode)
{
    hintingMode = mode;
    rebuildSignature();
}

void GlyphEngine::setFlipY(bool flip)
{
    flipY = flip;
    rebuildSignature();
}

double GlyphEngine::getAscender() const
{
    if (currentFace == nullptr || currentFace->height == 0) {
        return 0.0;
    }
    // The set height is shared out by the ascender's part of the face's line height: at 12 pixels,
    // an ascender of 1800 in a line height of 2400 gives 9.
    return double(currentFace->ascender) * (double(charHeight) / 64.0) / double(currentFace->height);
}

// With a size of zero writeGlyphTo does nothing, so a failed prepareGlyph can't pass on the glyph
// before it.
void GlyphEngine::clearPreparedGlyph()
{
    dataSize = 0;
    dataType = 0;
}

// Reads the outline in the face's glyph slot, so a glyph must have been loaded first. Zero shift
// and delta hand the coordinates over unchanged.
bool GlyphEngine::decomposeOutline()
{
    outlinePath.remove_all();
    Decomposer decomposer{&outlinePath, &glyphTransform, flipY};
    FT_Outline_Funcs funcs;
    funcs.move_to = &Decomposer::moveTo;
    funcs.line_to = &Decomposer::lineTo;
    funcs.conic_to = &Decomposer::conicTo;
    funcs.cubic_to = &Decomposer::cubicTo;
    funcs.shift = 0;
    funcs.delta = 0;
    return FT_Outline_Decompose(&currentFace->glyph->outline, &funcs, &decomposer) == 0;
}

bool GlyphEngine::prepareGlyph(unsigned code)
{
    clearPreparedGlyph();
    if (currentFace == nullptr) {
        return false;
    }
    // A character the face lacks gets index 0, the face's missing-glyph shape, which is then
    // loaded like any other.
    glyphIndex = FT_Get_Char_Index(currentFace, code);
    const FT_Int32 flags = hintingMode == 1 ? FT_LOAD_DEFAULT
                           : hintingMode == 2 ? FT_LOAD_FORCE_AUTOHINT
                                              : FT_LOAD_NO_HINTING;
    lastError = FT_Load_Glyph(currentFace, glyphIndex, flags);
    if (lastError != 0) {
        return false;
    }
    FT_GlyphSlot slot = currentFace->glyph;
    switch (glyphMode) {
    case 0: {
        lastError = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
        if (lastError != 0) {
            return false;
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        const int rows = (int)bitmap.rows;
        const int width = (int)bitmap.width;
        const int left = slot->bitmap_left;
        const int top = slot->bitmap_top;
        scanlinesBin.prepare();
        scanlineBin.reset(left, left + width + 1);
        // Rows in order of increasing y: with the flip, top row first (y = -top + r); without it bottom first.
        for (int i = 0; i < rows; ++i) {
            const int r = flipY ? i : rows - 1 - i;
            // With top = 10 and 12 rows, the flip gives y from -10 to 1, and without it from -2 to
            // 9.
            const int y = flipY ? -top + r : top - r - 1;
            // FreeType's pitch is negative for bitmaps stored bottom up, so the offset is worked
            // out in a signed type.
            const unsigned char* bits = bitmap.buffer + (ptrdiff_t)r * bitmap.pitch;
            scanlineBin.reset_spans();
            for (int x = 0; x < width; ++x) {
                // Eight pixels to a byte, the leftmost in the highest bit: x = 10 is byte 1, mask
                // 0x20.
                if (bits[x >> 3] & (0x80 >> (x & 7))) {
                    scanlineBin.add_cell(left + x, agg::cover_full);
                }
            }
            if (scanlineBin.num_spans() != 0) {
                scanlineBin.finalize(y);
                scanlinesBin.render(scanlineBin);
            }
        }
        // The storage's maxima are inclusive; adding one makes x2 and y2 exclusive. A blank glyph
        // has x1 not below x2, which is what hasInk looks for.
        glyphBounds = agg::rect_i(scanlinesBin.min_x(), scanlinesBin.min_y(), scanlinesBin.max_x() + 1,
                                  scanlinesBin.max_y() + 1);
        dataSize = scanlinesBin.byte_size();
        dataType = agg::glyph_data_mono;
        advanceX = double(slot->advance.x) / 64.0;
        advanceY = double(slot->advance.y) / 64.0;
        return true;
    }
    case 3: {
        if (!decomposeOutline()) {
            return false;
        }
        const unsigned count = outlinePath.size();
        if (count == 0) {
            glyphBounds = agg::rect_i(0, 0, 0, 0);
        } else {
            double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
            // Control points of curves count too, so the box may be larger than the shape but
            // doesn't cut it. Rounding goes outward: -0.3 to 7.2 becomes -1 to 8.
            for (unsigned i = 0; i < count; ++i) {
                double x, y;
                outlinePath.vertex(i, &x, &y);
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
            glyphBounds = agg::rect_i((int)std::floor(x1), (int)std::floor(y1), (int)std::ceil(x2),
                                      (int)std::ceil(y2));
        }
        dataSize = outlinePath.byte_size();
        dataType = agg::glyph_data_outline;
        advanceX = double(slot->advance.x) / 64.0;
        advanceY = double(slot->advance.y) / 64.0;
        glyphTransform.transform(&advanceX, &advanceY);
        return true;
    }
    case 1:
    case 2: {
        rasterizer.reset();
        decomposeOutline();
        // In LCD mode setFont asks for a width of three times the height times the oversampling;
        // this factor takes the oversampling out again. With height 10, oversampling 4 and xScale
        // 1, width 120 is scaled by 0.25 to 30, three columns per pixel.
        const double xScaleInverse = glyphMode == 2 ? 1.0 / (oversampling * xScale) : 1.0 / xScale;
        const double extra = glyphMode == 2 ? extraAdvance * 3.0 * oversampling : extraAdvance;
        sourceScale = agg::trans_affine_scaling(xScaleInverse, 1.0);
        rasterizer.add_path(sourceCurves);
        scanlinesAA.prepare();
        // A blank such as a space has nothing to sweep and leaves the storage empty, yet still
        // succeeds, so that its advance moves the pen.
        if (rasterizer.rewind_scanlines()) {
            agg::render_scanlines(rasterizer, scanlineAA, scanlinesAA);
        }
        glyphBounds = agg::rect_i(scanlinesAA.min_x(), scanlinesAA.min_y(), scanlinesAA.max_x() + 1,
                                  scanlinesAA.max_y() + 1);
        dataSize = scanlinesAA.byte_size();
        dataType = agg::glyph_data_gray8;
        // LCD mode takes the unhinted 16.16 advance, the others the 26.6 one. It still contains
        // the oversampling, as does the extra advance, and drawText divides it out.
        advanceX = extra + (glyphMode == 2 ? double(slot->linearHoriAdvance) / 65536.0
                                           : double(slot->advance.x) / 64.0);
        advanceY = double(slot->advance.y) / 64.0;
        glyphTransform.transform(&advanceX, &advanceY);
        return true;
    }
    default:
        return false;
    }
}

// The buffer must hold dataSize bytes. The storages keep just the last prepared glyph, so it must
// be written before the next prepareGlyph.
void GlyphEngine::writeGlyphTo(unsigned char* data) const
{
    if (data == nullptr || dataSize == 0) {
        return;
    }
    switch (dataType) {
    case agg::glyph_data_mono:
        scanlinesBin.serialize(data);
        break;
    case agg::glyph_data_gray8:
        scanlinesAA.serialize(data);
        break;
    case agg::glyph_data_outline:
        outlinePath.serialize(data);
        break;
    default:
        break;
    }
}

// Takes glyph indices, not character codes, and adds to *x and *y rather than setting them; when
// it returns false both are untouched.
bool GlyphEngine::addKerning(unsigned first, unsigned second, double* x, double* y) const
{
    if (currentFace == nullptr || first == 0 || second == 0 || !FT_HAS_KERNING(currentFace)) {
        return false;
    }
    FT_Vector delta;
    if (FT_Get_Kerning(currentFace, first, second, FT_KERNING_DEFAULT, &delta) != 0) {
        return false;
    }
    double dx = double(delta.x) / 64.0;
    double dy = double(delta.y) / 64.0;
    if (glyphMode == 2 || glyphMode == 3) {
        glyphTransform.transform_2x2(&dx, &dy);
    }
    *x += dx;
    *y += dy;
    return true;
}

// Scales the weights so that the five taps add up to one: 2, 1, 0 has the sum 4 and turns full
// coverage into 127, 63 and 0. A zero or non-finite sum keeps the old tables. The signature isn't
// rebuilt, since the filter is applied while drawing and cached glyphs hold unfiltered coverage.
void GlyphEngine::setLcdDistribution(double primary, double secondary, double tertiary)
{
    const double sum = primary + 2.0 * secondary + 2.0 * tertiary;
    if (!(sum != 0.0) || !std::isfinite(sum)) {
        return;
    }
    const double n = 1.0 / sum;
    for (int i = 0; i < 256; ++i) {
        lcdPrimary[i] = (unsigned char)(unsigned)(long)std::floor(primary * n * i);
        lcdSecondary[i] = (unsigned char)(unsigned)(long)std::floor(secondary * n * i);
        lcdTertiary[i] = (unsigned char)(unsigned)(long)std::floor(tertiary * n * i);
    }
}
