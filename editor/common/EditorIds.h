// Four-character codes of the editor: ids of its own properties, browser kinds and menu tags.
#pragma once

#include <cstdint>

// 'ABCD' without the compiler's multi-character literals: the first character in the top byte.
constexpr int32_t fourCC(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

// Properties of the editor and its preset views.
inline constexpr int32_t kReadoutId = fourCC("DRpp");     // the hint readout
inline constexpr int32_t kPresetListId = fourCC("PNAM");  // a preset manager's list property
inline constexpr int32_t kBrowserOwnId = fourCC("CNTX");  // a browser's own property
inline constexpr int32_t kCategoryId = fourCC("SCTX");    // a browser category's property
// Kinds of preset browser: whole presets, band compressor presets, band DPC presets.
inline constexpr int32_t kBrowserFull = fourCC("FULL");
inline constexpr int32_t kBrowserComp = fourCC("COMP");
inline constexpr int32_t kBrowserDpc = fourCC("DPCP");
// The tag of preset entries in the preset menus.
inline constexpr int32_t kPresetItemTag = fourCC("PRST");
// The system page button.
inline constexpr int32_t kSystemPageTag = fourCC("SYSP");

// The per-band switches of the editor: 'C1'..'C4', 'B1'..'B4', 'D1'..'D4' (two characters: letter, digit).
constexpr int32_t bandSwitchId(char letter, int band)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(letter)) << 8) |
                                static_cast<uint32_t>('1' + band));
}
