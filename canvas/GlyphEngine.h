// The canvas's glyph engine: turns the characters of a FreeType face into glyph data for the canvas's font cache
// (AGG's font cache manager). It keeps a table of open faces, the size, hinting and vertical flip of the face in
// use and a signature text naming everything that shapes a glyph, and prepares one glyph at a time in one of four
// glyph modes: 0 FreeType's own 1-bit bitmap, 1 grey coverage, 2 LCD grey coverage at three columns per pixel,
// 3 outline path.
//
// Private to the canvas (it includes FreeType and AGG); every VectorCanvas holds one. UI thread only.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include <agg_basics.h>
#include <agg_conv_curve.h>
#include <agg_conv_transform.h>
#include <agg_font_cache_manager.h>
#include <agg_path_storage_integer.h>
#include "canvas/CellSort.h"
#include <agg_scanline_bin.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_storage_bin.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

class GlyphEngine {
public:
    // What AGG's font cache manager reads back from a font engine.
    typedef agg::serialized_integer_path_adaptor<agg::int32, 6> path_adaptor_type;
    typedef agg::serialized_scanlines_adaptor_aa<agg::int8u> gray8_adaptor_type;
    typedef agg::serialized_scanlines_adaptor_bin mono_adaptor_type;

    explicit GlyphEngine(unsigned maxFaces);
    ~GlyphEngine();
    GlyphEngine(const GlyphEngine&) = delete;
    GlyphEngine& operator=(const GlyphEngine&) = delete;

    // Makes the face (name, faceIndex, data) current, opening it when the table has no face loaded under the same
    // name, face index and data (from data/dataSize when both are non-zero, else from the file path name). On a
    // failure no face is current and the signature names no face, so no glyph of an earlier face is used.
    bool loadFont(const char* name, unsigned faceIndex, int glyphMode, const void* data, unsigned dataSize);
    // Index of the first face loaded under that name, -1 when absent.
    int findFace(const char* name) const;
    // Whether the current face is the one loadFont (name, faceIndex, ..., data, size) selects.
    bool isCurrentFace(const char* name, unsigned faceIndex, const void* data, unsigned size) const;
    // Character size in pixels (26.6 stored). False without a current face, for a size of 0 or below (nothing
    // changes), or when FreeType refuses the size (lastError holds its code; no face is current afterwards).
    bool setHeight(double pixels);
    bool setWidth(double pixels);
    // No face is current afterwards (the faces stay open): no glyph is prepared until a face is loaded again.
    void clearCurrentFace() { dropCurrentFace(); }
    void setHinting(int mode);  // 0 none, 1 FreeType's default, 2 forced auto-hinter (others load unhinted)
    void setFlipY(bool flip);
    double getAscender() const;  // pixels, 0 without a face
    // Prepares the glyph of a character code in the current glyph mode; writeGlyphTo writes it (dataSize bytes).
    bool prepareGlyph(unsigned code);
    void writeGlyphTo(unsigned char* data) const;
    bool addKerning(unsigned firstGlyphIndex, unsigned secondGlyphIndex, double* x, double* y) const;
    // The LCD distribution: the weights of the canvas's five-tap LCD filter, a column itself (primary), its
    // neighbours (secondary) and the columns two away (tertiary), normalised so that primary + 2 secondary +
    // 2 tertiary is 1; table entry i is floor(weight x i) (low byte). Starts at 0.4, 0.2, 0.1; 1, 0, 0 filters
    // nothing. A sum of 0 or one that is not finite changes nothing. The canvas reads the tables at every LCD
    // draw, so a change applies to glyphs already cached.
    void setLcdDistribution(double primary, double secondary, double tertiary);

    // Read by the font cache and the tests.
    const char* getSignature() const { return signature.c_str(); }
    int getChangeStamp() const { return changeStamp; }
    int getLastError() const { return lastError; }
    unsigned getGlyphIndex() const { return glyphIndex; }
    unsigned getDataSize() const { return dataSize; }
    int getDataType() const { return dataType; }
    agg::rect_i getGlyphBounds() const { return glyphBounds; }
    double getAdvanceX() const { return advanceX; }
    double getAdvanceY() const { return advanceY; }
    unsigned getCharHeight() const { return charHeight; }
    unsigned getCharWidth() const { return charWidth; }
    int getHinting() const { return hintingMode; }
    bool getFlipY() const { return flipY; }
    int getGlyphMode() const { return glyphMode; }
    unsigned getFaceCount() const { return (unsigned)faces.size(); }
    bool hasCurrentFace() const { return currentFace != nullptr; }
    double getOversampling() const { return oversampling; }
    const unsigned char* getLcdTable(int which) const
    {
        return which == 0 ? lcdPrimary : which == 1 ? lcdSecondary : lcdTertiary;
    }

    // The same under the names AGG's font cache manager calls.
    const char* font_signature() const { return getSignature(); }
    int change_stamp() const { return changeStamp; }
    bool prepare_glyph(unsigned code) { return prepareGlyph(code); }
    unsigned glyph_index() const { return glyphIndex; }
    unsigned data_size() const { return dataSize; }
    agg::glyph_data_type data_type() const { return agg::glyph_data_type(dataType); }
    const agg::rect_i& bounds() const { return glyphBounds; }
    double advance_x() const { return advanceX; }
    double advance_y() const { return advanceY; }
    void write_glyph_to(agg::int8u* data) const { writeGlyphTo(data); }
    bool add_kerning(unsigned first, unsigned second, double* x, double* y)
    {
        return addKerning(first, second, x, y);
    }

private:
    struct Face {
        FT_Face face = nullptr;
        std::string name;
        unsigned faceIndex = 0;
        const void* data = nullptr;
        unsigned dataSize = 0;
        unsigned serial = 0;  // > 0 when another face was loaded under the same name before
    };
    void rebuildSignature();
    void dropCurrentFace();
    bool applySize();
    bool decomposeOutline();
    void clearPreparedGlyph();

    int changeStamp = 0;
    int lastError = 0;
    std::string signature;
    static constexpr int kSignatureTailValues = 9;
    std::string signatureTail;  // the signature's end, written from these values
    double signatureTailValues[kSignatureTailValues] = {};
    unsigned charHeight = 0;  // 26.6
    unsigned charWidth = 0;   // 26.6, 0 = as high
    int hintingMode = 2;
    bool flipY = false;
    bool libraryInitialized = false;
    FT_Library ftLibrary = nullptr;
    std::vector<Face> faces;  // oldest first
    unsigned maxFaces;
    // The identity (name, face index, data) of every face ever loaded, so that a name reloaded with other bytes
    // gets a signature of its own even after its first face left the table.
    struct KnownFace {
        std::string name;
        unsigned faceIndex;
        const void* data;
        unsigned dataSize;
    };
    std::vector<KnownFace> knownFaces;
    int current = -1;  // index into faces
    FT_Face currentFace = nullptr;
    unsigned currentSerial = 0;
    unsigned faceIndex = 0;
    int charMap = 0;
    unsigned resolution = 0;
    int glyphMode = 2;

    // The prepared glyph.
    unsigned glyphIndex = 0;
    unsigned dataSize = 0;
    int dataType = 0;
    agg::rect_i glyphBounds{1, 1, 0, 0};
    double advanceX = 0.0;
    double advanceY = 0.0;

    // Fixed parameters (printed in the signature).
    agg::trans_affine glyphTransform;
    double oversampling = 5.0;
    double fauxWeight = 0.0;
    double extraAdvance = 0.0;
    double xScale = 1.0;

    // Working storage, reused for every glyph.
    agg::path_storage_integer<agg::int32, 6> outlinePath;
    agg::trans_affine sourceScale;
    agg::conv_transform<agg::path_storage_integer<agg::int32, 6>> sourceTransformer{outlinePath, sourceScale};
    agg::conv_curve<agg::conv_transform<agg::path_storage_integer<agg::int32, 6>>> sourceCurves{sourceTransformer};
    agg::scanline_u8 scanlineAA;
    agg::scanline_bin scanlineBin;
    agg::scanline_storage_aa8 scanlinesAA;
    agg::scanline_storage_bin scanlinesBin;
    unsigned char lcdPrimary[256];
    unsigned char lcdSecondary[256];
    unsigned char lcdTertiary[256];
    agg::rasterizer_scanline_aa<> rasterizer;
};
