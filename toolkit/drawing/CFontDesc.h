// Font descriptions: a pixel size, a style that picks one of two faces (1 bold, anything else regular), the faces'
// font-file bytes, and the glyph cache type the canvas renders them with (1 grey-scale, 2 LCD subpixel).
//
// The toolkit has two, shared by every draw context: defaultFont (LCD subpixel) and grayFont (grey-scale), both at
// 12 px with "arial.ttf" and "arialbd.ttf" from the library's embedded resource archive. Their faces load on first
// use, from the embedded archive through a reader of their own, so loading neither depends on the order of static
// initialisation nor disturbs an archive someone has open. A draw context's setFont writes style and size into
// the shared description; the next user passing size 0 inherits the last size.
//
// [UI thread] Used on the UI thread; the first use loads the faces once, whichever thread comes first.
#pragma once

#include "toolkit/base/CBaseObject.h"

#include <mutex>

namespace Vesto {

class CFontDesc : public CBaseObject {
public:
    struct CFontFace {
        unsigned char* data = nullptr; // the font file's bytes (null when the file was not found)
        int dataSize = 0;
        const char* name = nullptr;    // archive entry name; also the canvas's name for the face
        bool sharesData = false;       // the bytes belong to the other face and are not freed with this one
    };

    // A description of the two archive files (boldFile may be null or equal to regularFile: then the bold face is
    // the regular one). Nothing is loaded until the faces are first asked for.
    CFontDesc(const char* regularFile, const char* boldFile, int glyphCacheType, double size = 12.0);
    ~CFontDesc() override;
    CFontDesc(const CFontDesc&) = delete;
    CFontDesc& operator=(const CFontDesc&) = delete;

    void setSize(double value) { size = value; }
    double getSize() const { return size; }
    void setStyle(int value) { style = value; }
    int getStyle() const { return style; }
    // The bytes of the face the style selects; null and 0 when that face has none.
    void getFontData(const void*& data, int& dataSize);
    // The name of the face the style selects.
    const char* getName();
    int getGlyphCacheType() const { return glyphCacheType; }

    // Loads the faces from a resource archive blob in memory (the embedded one when blob is null). Once per
    // description; later calls do nothing.
    void load(const void* blob = nullptr, int blobSize = 0);

private:
    const CFontFace& selectedFace();

    double size;
    int style = 0;
    CFontFace regularFace;
    CFontFace boldFace;
    int glyphCacheType;
    const char* regularFile;
    const char* boldFile;
    std::once_flag loaded;
};

// The two shared descriptions; they live as long as the library.
extern CFontDesc* const defaultFont;
extern CFontDesc* const grayFont;

} // namespace Vesto
