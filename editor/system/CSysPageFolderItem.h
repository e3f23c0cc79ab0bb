// The system page's preset folder row: the label, the effect's preset folder in a box (its tail behind "...." when
// it is too wide), and two buttons: "Open" shows the folder in the desktop's file manager, "Change" asks for a new
// folder and stores it in the effect (the editor's preset lists follow it; the user is told to reopen the editor).
// A pressed button flashes and fades over 15 redraws.
//
// [UI thread]
#pragma once

#include "core/CorePath.h"
#include "editor/system/CSysPageItem.h"

class CFrame;
class CMBCPlugin;

class CSysPageFolderItem : public CSysPageItem {
public:
    static constexpr int kFlashStart = 30;
    static constexpr int kFlashStep = 2;
    // Bytes of the shortened folder text drawn in the path box, terminator included.
    static constexpr int kShownPathSize = 512;

    CSysPageFolderItem(CSysPageDisplay* owner, CFrame* dialogOwner, CMBCPlugin* effect);

    // Left button only: "Open" or "Change" (3), elsewhere 2.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    // The boxes: "Open" from r.right - 160 to r.right - 85, "Change" from r.right - 80 to r.right - 5, both from
    // r.top + 2 to r.top + 16, snapped to pixels.
    void setRect(const CViewRect& r) override;
    void draw(CPaintContext* context) override;
    // The whole row, edges included.
    bool hitTest(const CViewPoint& where) override;
    // "Click to open Folder", "Click to select new Folder" or the empty text, made the readout's own text.
    void updateHint(const CViewPoint& where, char* buffer, int size, Norix::CProperty* readout) override;

    const CViewRect& getOpenBox() const { return openBox; }
    const CViewRect& getChangeBox() const { return changeBox; }
    CViewRect getPathBox() const;
    int getOpenFlash() const { return openFlash; }
    int getChangeFlash() const { return changeFlash; }
    // True while a button's flash still runs (the page keeps itself dirty).
    bool isFlashing() const { return openFlash > 0 || changeFlash > 0; }

    // The text shown for path in a box of width pixels, measured by measure (a text's width in pixels), with '/'
    // for every '\\' (the effect keeps its folder with either): the path itself when it fits, else "...." followed by
    // the longest tail (starting at a character boundary) that fits with it, or "...." alone when no tail does. Writes
    // at most capacity - 1 bytes; the work is bounded by a binary search over the path (about log2(length) measures).
    template <typename Measure>
    static void shortenPath(const char* path, double width, Measure measure, char* out, size_t capacity);

private:
    void openFolder();
    void changeFolder();
    void drawButton(CPaintContext* context, const CViewRect& box, int& flash, const char* text);

    CViewRect openBox;
    CViewRect changeBox;
    int openFlash = 0;
    int changeFlash = 0;
    CFrame* dialogOwner;
    CMBCPlugin* effect;
};

#include <cstring>

template <typename Measure>
void CSysPageFolderItem::shortenPath(const char* path, double width, Measure measure, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    out[0] = '\0';
    if (path == nullptr)
        return;
    static const char kDots[] = "....";
    const size_t dots = sizeof(kDots) - 1;
    const size_t length = strlen(path);
    auto copyMapped = [](char* to, const char* from, size_t n) {
        memcpy(to, from, n);
        Core::convertSlashes(Core::kBackslashesToSlashes, to, n);
    };
    if (length < capacity) {
        copyMapped(out, path, length);
        out[length] = '\0';
        if (measure(out) <= width)
            return;
    }
    if (capacity <= dots) {
        return;
    }
    // "...." and the tail that starts at byte `from` (moved forward to a character start); tails that would not
    // fit the buffer are never tried.
    auto tailStart = [&](size_t from) {
        while (from < length && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80)
            ++from;
        return from;
    };
    auto compose = [&](size_t from) {
        const size_t tail = length - from;
        memcpy(out, kDots, dots);
        copyMapped(out + dots, path + from, tail);
        out[dots + tail] = '\0';
    };
    const size_t room = capacity - 1 - dots;
    // Search over byte positions i: the tail from tailStart(i) fits for every i from some point on (shorter tails
    // are never wider). a never fits, b always does (the empty tail counts as fitting: "...." alone).
    size_t a = tailStart(length > room ? length - room : 0);
    compose(a);
    if (measure(out) <= width)
        return;
    size_t b = length;
    while (b - a > 1) {
        const size_t m = a + (b - a) / 2;
        compose(tailStart(m));
        if (measure(out) <= width)
            b = m;
        else
            a = m;
    }
    compose(tailStart(b));
}
