// What views are told of the mouse and the keyboard: the button word every mouse handler gets, the answers mouse
// handlers give, and the key record of the key handlers with the toolkit's key codes.
#pragma once

#include <cstdint>

// The key record of CView::onKeyDown and onKeyUp. A handler that does not use the key answers -1.
struct CKeyCode {
    int32_t character = 0;
    uint8_t virt = 0;     // the toolkit's key code (Vesto::VirtualKey), 0 for none
    uint8_t modifier = 0; // Vesto::KeyModifier bits
};

namespace Vesto {

// The mouse button word (int32) handed to every mouse handler.
enum MouseButtons : int32_t {
    kLButton = 2,
    kMButton = 4,
    kRButton = 8,
    kShift = 16,
    kControl = 32,
    kAlt = 64,
    kButton4 = 256,
    kButton5 = 512,
    kDoubleClick = 1024,
};

// Answers of the mouse handlers.
enum MouseResult : int {
    kMouseNotImplemented = 0,
    kMouseHandled = 1,         // the view wants the following moved and up events
    kMouseNotHandled = 2,      // the event goes on to the views below
    kMouseHandledNoFollow = 3, // handled, without moved or up events
};

// Modifier bits of CKeyCode::modifier.
enum KeyModifier : uint8_t {
    kModifierShift = 1,
    kModifierAlt = 2,
    kModifierControl = 8,
};

// The toolkit's key codes (CKeyCode::virt). 8 and 19 are never produced.
enum VirtualKey : uint8_t {
    kVKeyBack = 1,
    kVKeyTab = 2,
    kVKeyClear = 3,
    kVKeyReturn = 4,
    kVKeyPause = 5,
    kVKeyEscape = 6,
    kVKeySpace = 7,
    kVKeyEnd = 9,
    kVKeyHome = 10,
    kVKeyLeft = 11,
    kVKeyUp = 12,
    kVKeyRight = 13,
    kVKeyDown = 14,
    kVKeyPageUp = 15,
    kVKeyPageDown = 16,
    kVKeySelect = 17,
    kVKeyPrint = 18,
    kVKeySnapshot = 20,
    kVKeyInsert = 21,
    kVKeyDelete = 22,
    kVKeyHelp = 23,
    kVKeyNumpad0 = 24, // .. kVKeyNumpad0 + 9
    kVKeyMultiply = 34,
    kVKeyAdd = 35,
    kVKeySeparator = 36,
    kVKeySubtract = 37,
    kVKeyDecimal = 38,
    kVKeyDivide = 39,
    kVKeyF1 = 40, // .. kVKeyF1 + 11
    kVKeyNumLock = 52,
    kVKeyScroll = 53,
    kVKeyShift = 54,
    kVKeyControl = 55,
    kVKeyAlt = 56,
    kVKeyDigit9 = 57, // the digit key 9, the one character key the table knows
};

} // namespace Vesto
