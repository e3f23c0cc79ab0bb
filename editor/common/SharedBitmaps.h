// The editor's shared bitmaps by index, in loading order. The editor object loads them while an editor lives and
// hands them out (CMBCEditor::getSharedBitmap); the builds of the window and of its panels take them by these
// indexes.
#pragma once

class CPngBitmap;

namespace EditorBitmaps {

enum SharedBitmap : int {
    kBackgroundBitmap,
    kSmallDialBitmap,
    kPowerButtonBitmap,
    kThresholdHandleBitmap,
    kScopeButtonsBitmap,
    kClipBitmap,
    kScopeBitmap,
    kMixDialBitmap,
    kZoomDialBitmap,
    kVerticalDipBitmap,
    kHorizontalDipBitmap,
    kSystemButtonBitmap,
    kMemoryButtonBitmap,
    kGainDialBitmap,
    kPanDialBitmap,
    kLeftVuBitmap,
    kRightVuBitmap,
    kLevelMeterBitmap,
    kCompMeterBitmap,
    kLimiterMeterBitmap,
    kDpcBackBitmap,
    kDpcButtonBitmap,
    kEnvelopeHandleBitmap,
    kArrowLeftBitmap,
    kArrowRightBitmap,
    kArrowDownBitmap,
    kArrowLeftBigBitmap,
    kArrowRightBigBitmap,
    kArrowDownBigBitmap,
    kSharedBitmapCount,
};

// A shared bitmap by index: null while none is loaded, or out of range.
using Lookup = CPngBitmap* (*)(int index);

} // namespace EditorBitmaps
