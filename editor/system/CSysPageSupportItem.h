// The system page's last row: the version of the plug-in with the interface the host loaded it through, four
// credit lines, and the "Support" button, which writes the support file to the desktop (the effect reports the
// outcome in a message box).
//
// [UI thread]
#pragma once

#include "editor/system/CSysPageItem.h"

class CMBCPlugin;

class CSysPageSupportItem : public CSysPageItem {
public:
    static constexpr int kVersionTextSize = 128;
    static constexpr int kCreditLineCount = 4;
    static const char* const kCreditLines[kCreditLineCount];

    // The version text "Version: OXR Multiband Compressor - v1.2.6 64bit (<interface>)", the interface being the
    // effect's host interface name ("VST3", "VST2", "AAX", ...).
    CSysPageSupportItem(CSysPageDisplay* owner, CMBCPlugin* effect);

    // Any button inside the "Support" box (edges included): the support file is written (1); elsewhere 2.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    // The version and the credit lines in amber at 9 px, centred, 8 pixels apart from the row's top + 2; the
    // "Support" box at the row's lower left.
    void draw(CPaintContext* context) override;

    const char* getVersionText() const { return versionText; }
    // (r.left + 5, r.bottom - 20, r.left + 45, r.bottom - 8).
    CViewRect getSupportBox() const;

private:
    char versionText[kVersionTextSize] = {};
    CMBCPlugin* effect;
};
