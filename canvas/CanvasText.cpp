// Text: font selection, measuring and drawing UTF-8 through the font cache, and the LCD subpixel blend.
#include "canvas/CanvasImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <agg_renderer_scanline.h>

using namespace CanvasDetail;

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes the next character of NUL-terminated UTF-8 and moves p past it; 0 at the NUL (p stays). Decoding is
// strict: overlong forms, surrogates, codes above U+10FFFF, stray continuation bytes and cut-short sequences each
// yield one U+FFFD, and the byte that ends a bad run is read again as the start of the next character.
uint32_t nextCode(const unsigned char*& p)
{
    const unsigned b0 = p[0];
    if (b0 == 0) {
        return 0;
    }
    if (b0 < 0x80) {
        ++p;
        return b0;
    }
    int n = 0;
    uint32_t code = 0, minimum = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2, code = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3, code = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4, code = b0 & 0x07, minimum = 0x10000;
    } else {
        // A stray continuation byte or a lead byte that never starts a valid character: it and the continuation
        // bytes after it are one bad sequence.
        ++p;
        while ((*p & 0xC0) == 0x80) {
            ++p;
        }
        return kReplacement;
    }
    for (int i = 1; i < n; ++i) {
        const unsigned b = p[i];
        if ((b & 0xC0) != 0x80) {
            p += i;  // cut short: the byte that broke the sequence (or the NUL) is read next
            return kReplacement;
        }
        code = code << 6 | (b & 0x3F);
    }
    p += n;
    if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return kReplacement;
    }
    return code;
}

// A raster glyph without coverage (a blank) has nothing to render; its storage's bounds are empty and must not be
// offset.
bool hasInk(const agg::glyph_cache* g)
{
    return g->data_type == agg::glyph_data_outline || g->bounds.x1 < g->bounds.x2;
}

}  // namespace

const agg::glyph_cache* VectorCanvas::Impl::glyph(unsigned code)
{
    // The font cache keys glyphs by 16 bits: a character above U+FFFF has no glyph rather than another's.
    if (code > 0xFFFF) {
        return nullptr;
    }
    return fontCache.glyph(code);
}

double VectorCanvas::Impl::deviceLength(double v) const
{
    const double a = (transform.sx + transform.shx) * v;
    const double b = (transform.shy + transform.sy) * v;
    const double length = std::sqrt(a * a + b * b) * 0.7071068;
    return v < 0 ? -length : length;
}

double VectorCanvas::Impl::worldLength(double v) const
{
    agg::trans_affine inverse = transform;
    const double det = inverse.determinant();
    if (!std::isfinite(det) || std::fabs(det) < 1e-300) {
        return 0.0;
    }
    inverse.invert();
    const double a = (inverse.sx + inverse.shx) * v;
    const double b = (inverse.shy + inverse.sy) * v;
    const double length = std::sqrt(a * a + b * b) * 0.7071068;
    return v < 0 ? -length : length;
}

bool VectorCanvas::setFont(const char* name, const void* data, int dataSize, double height, int cacheType,
                           double angle)
{
    Impl& s = *impl;
    s.textAngle = angle;
    s.fontHeight = height;
    s.fontCacheType = cacheType;
    s.fontName = name != nullptr ? name : "";
    s.fontData = data;
    s.fontDataSize = dataSize;
    s.fontTransform = s.transform;
    GlyphEngine& engine = s.glyphEngine;
    const int mode = (cacheType >= 1 && cacheType <= 3) ? cacheType : 0;
    const unsigned size = dataSize > 0 ? (unsigned)dataSize : 0u;
    const int hinting = (s.textHints == 1 || s.textHints == 2) ? s.textHints : 0;
    // Views set their font at every draw, mostly the one already set. When the engine already has this face in
    // this mode with this hinting and size, the calls below would leave it as it is, signature and all (only its
    // change stamp would step, and the font cache would select the font it has): they are skipped.
    if (s.fontLoaded && engine.getGlyphMode() == mode && engine.getHinting() == hinting &&
        engine.isCurrentFace(name, 0, size != 0 ? data : nullptr, size)) {
        double h = height, w = 0.0;
        if (cacheType != 3) {
            h = s.deviceLength(height);
            w = cacheType == 2 ? h * 3.0 * engine.getOversampling() : 0.0;
        }
        // The sizes the engine would take (and accept: a size it holds was accepted).
        if (h > 0.0 && h * 64.0 < 2147483647.0 && w >= 0.0 && w * 64.0 < 2147483647.0 &&
            (unsigned)(h * 64.0) == engine.getCharHeight() && (unsigned)(w * 64.0) == engine.getCharWidth()) {
            return true;
        }
    }
    bool ok = name != nullptr && engine.loadFont(name, 0, mode, size != 0 ? data : nullptr, size);
    engine.setHinting(hinting);
    if (ok) {
        if (cacheType == 3) {
            ok = engine.setHeight(height) && engine.setWidth(0.0);
        } else {
            const double h = s.deviceLength(height);
            ok = engine.setHeight(h) && engine.setWidth(cacheType == 2 ? h * 3.0 * engine.getOversampling() : 0.0);
        }
        if (!ok) {
            engine.clearCurrentFace();  // a refused size draws nothing rather than the size before
        }
    }
    s.fontLoaded = ok;
    return ok;
}

double VectorCanvas::getFontHeight() const { return impl->fontHeight; }

void VectorCanvas::setTextAlignment(int alignX, int alignY)
{
    impl->textAlignX = alignX;
    impl->textAlignY = alignY;
}

double VectorCanvas::Impl::textWidth(const char* utf8)
{
    if (utf8 == nullptr) {
        return 0.0;
    }
    double sum = 0.0;
    const double divisor = fontCacheType == 2 ? 3.0 * glyphEngine.getOversampling() : 1.0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    for (uint32_t code; (code = nextCode(p)) != 0;) {
        if (const agg::glyph_cache* g = glyph(code)) {
            sum += g->advance_x / divisor;
        }
    }
    return fontCacheType == 3 ? sum : worldLength(sum);
}

double VectorCanvas::getTextWidth(const char* utf8) { return impl->textWidth(utf8); }

// Whether a glyph's scanlines (its adaptor at its place) reach a pixel the column mask admits: a glyph that
// reaches none is not swept at all, as it would blend nothing.
template <class Adaptor> static bool reachesMask(const ColumnMask& mask, Adaptor& glyph)
{
    return glyph.rewind_scanlines() && mask.admitsAnyIn(glyph.min_x(), glyph.min_y(), glyph.max_x(), glyph.max_y());
}

void VectorCanvas::Impl::renderGlyphWithFillPaint(const agg::glyph_cache* g, double x, double y)
{
    fontCache.init_embedded_adaptors(g, x, y);
    if (columnMask.active()) {
        if (g->data_type == agg::glyph_data_mono ? !reachesMask(columnMask, fontCache.mono_adaptor())
                                                 : !reachesMask(columnMask, fontCache.gray8_adaptor())) {
            return;
        }
        if (g->data_type == agg::glyph_data_mono && blendMode == kBlendAlpha) {
            agg::renderer_scanline_bin_solid<MaskedRen> ren(maskedRenderer);
            ren.color(fill.color);
            agg::render_scanlines(fontCache.mono_adaptor(), fontCache.mono_scanline(), ren);
        } else if (g->data_type == agg::glyph_data_mono) {
            agg::renderer_scanline_bin_solid<MaskedRenComp> ren(maskedCompRenderer);
            ren.color(fill.color);
            agg::render_scanlines(fontCache.mono_adaptor(), fontCache.mono_scanline(), ren);
        } else if (blendMode == kBlendAlpha) {
            renderWithPaint(fontCache.gray8_adaptor(), fontCache.gray8_scanline(), maskedRenderer,
                                  maskedSolidRenderer, fill, spanAllocator);
        } else {
            renderWithPaint(fontCache.gray8_adaptor(), fontCache.gray8_scanline(), maskedCompRenderer,
                                  maskedCompSolidRenderer, fill, spanAllocator);
        }
    } else if (g->data_type == agg::glyph_data_mono) {
        if (blendMode == kBlendAlpha) {
            agg::renderer_scanline_bin_solid<RenBase> ren(baseRenderer);
            ren.color(fill.color);
            agg::render_scanlines(fontCache.mono_adaptor(), fontCache.mono_scanline(), ren);
        } else {
            agg::renderer_scanline_bin_solid<RenBaseComp> ren(compBaseRenderer);
            ren.color(fill.color);
            agg::render_scanlines(fontCache.mono_adaptor(), fontCache.mono_scanline(), ren);
        }
    } else if (blendMode == kBlendAlpha) {
        renderWithPaint(fontCache.gray8_adaptor(), fontCache.gray8_scanline(), baseRenderer, solidRenderer, fill,
                        spanAllocator);
    } else {
        renderWithPaint(fontCache.gray8_adaptor(), fontCache.gray8_scanline(), compBaseRenderer, compSolidRenderer,
                        fill, spanAllocator);
    }
}

// The LCD subpixel blend: three coverage columns per pixel, column d in pixel d / 3 and its red, green or blue
// byte. Each scanline's coverage first passes the glyph engine's LCD distribution: a five-tap filter that gives
// column d primary(c[d]) + secondary(c[d - 1]) + secondary(c[d + 1]) + tertiary(c[d - 2]) + tertiary(c[d + 2])
// from the engine's three tables (capped at 255), so that the three bytes of a pixel at a glyph's edge differ less
// and the edge shows no colour fringe; the filtered row reaches two columns further on each side than the glyph's
// coverage. Each byte then moves toward the fill colour's component by its own filtered cover. The alpha byte is
// never written.
void VectorCanvas::Impl::renderLcdGlyph(const agg::glyph_cache* g, double x, double y)
{
    const agg::rgba8 colour = fill.color;
    if (colour.a == 0 || g->data_type != agg::glyph_data_gray8 || renderingBuffer.buf() == nullptr) {
        return;
    }
    fontCache.init_embedded_adaptors(g, x, y);
    GlyphEngine::gray8_adaptor_type& source = fontCache.gray8_adaptor();
    FontCache::gray8_scanline_type& sl = fontCache.gray8_scanline();
    if (!source.rewind_scanlines()) {
        return;
    }
    // The filtered columns reach two past the coverage on each side (column d in pixel d / 3, rounded down).
    const auto pixelOf = [](int d) { return d >= 0 ? d / 3 : -((2 - d) / 3); };
    if (columnMask.active() && !columnMask.admitsAnyIn(pixelOf(source.min_x() - 2), source.min_y(),
                                                       pixelOf(source.max_x() + 2), source.max_y())) {
        return;
    }
    sl.reset(source.min_x(), source.max_x());
    // The unfiltered coverage of one scanline, from column base on, with at least four empty columns on each
    // side of the glyph so that every tap of every filtered column lies inside. It grows with the widest glyph
    // drawn so far and is kept all zero between scanlines (each scanline clears the columns it wrote).
    const int base = source.min_x() - 4;
    const size_t rowLength = (size_t)(source.max_x() - source.min_x()) + 9;
    if (lcdRow.size() < rowLength) {
        lcdRow.resize(rowLength, 0);
    }
    unsigned char* const row = lcdRow.data();
    const unsigned char* const primary = glyphEngine.getLcdTable(0);
    const unsigned char* const secondary = glyphEngine.getLcdTable(1);
    const unsigned char* const tertiary = glyphEngine.getLcdTable(2);
    const unsigned alpha = colour.a;
    const int component[3] = {colour.r, colour.g, colour.b};
    while (source.sweep_scanline(sl)) {
        const int line = sl.y();
        if (line < lcdClip.y1 || line > lcdClip.y2) {
            continue;
        }
        const unsigned spans = sl.num_spans();
        if (spans == 0) {
            continue;
        }
        int first = 0, end = 0;  // columns first..end - 1 hold the scanline's spans
        auto span = sl.begin();
        for (unsigned n = 0; n < spans; ++n) {
            // A serialized scanline's iterator reads the next span's header as it steps: it steps only while there
            // is one, never past the glyph's last span (which may end its block of the glyph cache).
            if (n > 0)
                ++span;
            const bool solid = span->len < 0;
            const int len = solid ? -span->len : span->len;
            unsigned char* const dest = row + (span->x - base);
            if (solid) {
                std::memset(dest, span->covers[0], (size_t)len);
            } else {
                std::memcpy(dest, span->covers, (size_t)len);
            }
            if (n == 0) {
                first = span->x;
            }
            end = span->x + len;
        }
        const int from = std::max(first - 2, lcdClip.x1);
        const int to = std::min(end + 1, lcdClip.x2);
        if (from <= to) {
            // Column d lies in pixel d / 3, in its red, green or blue byte for d % 3 = 0, 1, 2 (bytes 2, 1, 0).
            unsigned char* pixel = renderingBuffer.row_ptr(line) + (from / 3) * 4;
            int channel = from % 3;
            const unsigned char* c = row + (from - base);
            for (int d = from; d <= to; ++d, ++c) {
                const unsigned filtered = primary[c[0]] + secondary[c[-1]] + secondary[c[1]] + tertiary[c[-2]] +
                                          tertiary[c[2]];
                if (filtered != 0 && (!columnMask.active() || columnMask.admits(d / 3, line))) {
                    // no cover (or a pixel the column mask leaves out) leaves the byte as it is
                    const unsigned cover = std::min(filtered, 255u);
                    const int v = (int)((alpha * (cover + 1)) >> 8);
                    unsigned char* const byte = pixel + (2 - channel);
                    *byte = (unsigned char)((*byte * 256 + v * (component[channel] - *byte)) >> 8);
                }
                if (++channel == 3) {
                    channel = 0;
                    pixel += 4;
                }
            }
        }
        std::memset(row + (first - base), 0, (size_t)(end - first));
    }
}

void VectorCanvas::drawText(double x, double y, const char* utf8, bool roundOff, double dx, double dy)
{
    Impl& s = *impl;
    if (utf8 == nullptr) {
        return;
    }
    const int type = s.fontCacheType;
    const double width = s.textWidth(utf8);
    const double ox = s.textAlignX == 2 ? -width / 2 : s.textAlignX == 1 ? -width : 0.0;
    double ascent = s.glyphEngine.getAscender();
    if (const agg::glyph_cache* h = s.glyph(72)) {
        ascent = h->bounds.y2 - h->bounds.y1;
    }
    if (type == 0 || type == 1 || type == 2) {
        ascent = s.worldLength(ascent);
    }
    double oy = s.textAlignY == 2 ? -ascent / 2 : s.textAlignY == 1 ? -ascent : 0.0;
    if (s.glyphEngine.getFlipY()) {
        oy = -oy;
    }
    double sx0 = x + ox, sy0 = y + oy;
    if (roundOff) {
        sx0 = std::trunc(sx0);
        sy0 = std::trunc(sy0);
    }
    sx0 += dx;
    sy0 += dy;
    agg::trans_affine rotation;
    if (s.textAngle > 0.01) {
        rotation *= agg::trans_affine_translation(-x, -y);
        rotation *= agg::trans_affine_rotation(s.textAngle);
        rotation *= agg::trans_affine_translation(x, y);
    }
    double px = sx0, py = sy0;
    if (type == 0 || type == 1 || type == 2) {
        s.transform.transform(&px, &py);
        if (type == 2) {
            px *= 3.0;
        }
    }
    const double oversampling = s.glyphEngine.getOversampling();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    for (uint32_t code; (code = nextCode(p)) != 0;) {
        const agg::glyph_cache* g = s.glyph(code);
        if (g == nullptr) {
            continue;
        }
        // Glyphs far outside any buffer are skipped: their offsets would overflow the scanline coordinates.
        const bool placeable = std::fabs(px) < 1e8 && std::fabs(py) < 1e8;
        switch (hasInk(g) && placeable ? g->data_type : agg::glyph_data_invalid) {
        case agg::glyph_data_mono: {
            s.fontCache.init_embedded_adaptors(g, px, py);
            if (!s.columnMask.active()) {
                agg::renderer_scanline_bin_solid<RenBase> ren(s.baseRenderer);
                ren.color(s.fill.color);
                agg::render_scanlines(s.fontCache.mono_adaptor(), s.fontCache.mono_scanline(), ren);
            } else if (reachesMask(s.columnMask, s.fontCache.mono_adaptor())) {
                agg::renderer_scanline_bin_solid<MaskedRen> ren(s.maskedRenderer);
                ren.color(s.fill.color);
                agg::render_scanlines(s.fontCache.mono_adaptor(), s.fontCache.mono_scanline(), ren);
            }
            break;
        }
        case agg::glyph_data_gray8:
            if (type == 2) {
                s.renderLcdGlyph(g, px, py);
            } else {
                s.renderGlyphWithFillPaint(g, px, py);
            }
            break;
        case agg::glyph_data_outline: {
            s.path.remove_all();
            s.fontCache.init_embedded_adaptors(g, px, py, 1.0);
            agg::conv_transform<GlyphEngine::path_adaptor_type> outline(s.fontCache.path_adaptor(), rotation);
            s.path.concat_path(outline);
            s.drawPath(2);
            break;
        }
        default:
            break;
        }
        px += type == 2 ? g->advance_x / oversampling : g->advance_x;
        py += g->advance_y;
    }
}

bool VectorCanvas::renderGlyphScanlines(unsigned code, double deviceX, double deviceY)
{
    const agg::glyph_cache* g = impl->glyph(code);
    if (g == nullptr || (g->data_type != agg::glyph_data_mono && g->data_type != agg::glyph_data_gray8)) {
        return false;
    }
    if (hasInk(g) && std::fabs(deviceX) < 1e8 && std::fabs(deviceY) < 1e8) {
        impl->renderGlyphWithFillPaint(g, deviceX, deviceY);
    }
    return true;
}

bool VectorCanvas::renderLcdGlyphScanlines(unsigned code, double subpixelX, double deviceY)
{
    const agg::glyph_cache* g = impl->glyph(code);
    if (g == nullptr || g->data_type != agg::glyph_data_gray8) {
        return false;
    }
    if (hasInk(g) && std::fabs(subpixelX) < 1e8 && std::fabs(deviceY) < 1e8) {
        impl->renderLcdGlyph(g, subpixelX, deviceY);
    }
    return true;
}

GlyphEngine& VectorCanvas::getGlyphEngine() { return impl->glyphEngine; }
