/*
 * Runs the settings page as one control: it builds nine row objects, gives each a rectangle and a
 * label, draws them and hands them the mouse. Both constructors go through buildRows, so a copy
 * gets rows of its own instead of sharing pointers. A press is offered to the rows in order, and
 * the one that accepts it is kept in capturedRow and receives every move until the release. Meter
 * readings reach two of the rows through limiterRow and levelRow, which point at objects that rows
 * owns and the destructor deletes.
 */
#include "editor/system/CSysPageDisplay.h"

#include "editor/common/GuiColours.h"
#include "editor/common/ViewMarks.h"
#include "editor/system/CSysPageFolderItem.h"
#include "editor/system/CSysPageSupportItem.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "framework/CPropertyManager.h"
#include "toolkit/drawing/CPaintContext.h"

#include <cstring>
#include <new>

namespace {

constexpr double kFirstRowOffset = 10.0; // row 1 starts this far below the page's top
constexpr double kRowPitch = 19.0;
constexpr double kFolderRowHeight = 40.0;
constexpr double kSupportRowAbove = 45.0; // the support row from the page's bottom - 45 ...
constexpr double kSupportRowBelow = 5.0;  // ... to 5 below it

} // namespace

Vesto::CView* CSysPageDisplay::CInfo::create()
{
    result = new (std::nothrow) CSysPageDisplay(*this);
    return result;
}

CSysPageDisplay::CSysPageDisplay(const CInfo& record)
    : CControl(record.rect, nullptr, 0, nullptr),
      info(record),
      readoutParameter(record.readoutParameter),
      listenedParameter(record.listenedParameter)
{
    // The record passed in may still hold the page from an earlier create(), so this page's own
    // copy of it drops that pointer.
    info.result = nullptr;
    // Needs info and size, which are set by now: the rows take their parameters from the one and
    // their rectangles from the other.
    buildRows();
    mouseableArea = size;
    mouseEnabled = true;
    if (listenedParameter != nullptr)
        listenedParameter->addListener(this, true);
}

CSysPageDisplay::CSysPageDisplay(const CSysPageDisplay& other)
    : CControl(other),
      info(other.info),
      readoutParameter(other.readoutParameter),
      listenedParameter(other.listenedParameter)
{
    // The source page may have been moved since it was built, so the record takes its present
    // rectangle, not the one it started with.
    info.rect = other.size;
    // The row pointers, capturedRow and the hint buffer are absent from the initialiser list and
    // start empty. Copying the pointers would make two destructors delete the same rows.
    buildRows();
    mouseableArea = size;
    if (listenedParameter != nullptr)
        listenedParameter->addListener(this, true);
}

CSysPageDisplay::~CSysPageDisplay()
{
    // Undoes the registration made in the constructors, so the parameter keeps no pointer to a
    // page that is gone.
    if (listenedParameter != nullptr)
        listenedParameter->removeListener(this);
    for (CSysPageItem*& row : rows) {
        delete row;
        row = nullptr;
    }
}

void CSysPageDisplay::buildRows()
{
    // Gives null when there is no property source, so a row has to accept a null parameter.
    auto find = [this](int id) -> Norix::CProperty* {
        return info.propertySource != nullptr ? info.propertySource->findPropertyById(id) : nullptr;
    };
    SysPageDialStyle plain;
    SysPageDialStyle snapping;
    snapping.snap = true;
    snapping.snapCentre = 0.5f;
    snapping.snapHalfWidth = 0.1f;

    // These two are also kept under their own types for the meter feeds; the entries in rows are
    // the same objects, so they must not be deleted twice.
    limiterRow = new CSysPageLimiterItem(this, find(MBCParam::kMasterLimiter), find(MBCParam::kMasterLimiterRelease));
    levelRow = new CSysPageLevelItem(this, find(MBCParam::kAbsoluteGain), snapping);
    rows[kScopeRow] = new CSysPageDialItem(this, find(MBCParam::kScopeEcoMode), plain);
    rows[kLimiterRow] = limiterRow;
    rows[kOutputGainRow] = levelRow;
    rows[kReadoutsRow] = new CSysPageDialItem(this, find(MBCParam::kShowReadouts), plain);
    rows[kAutoGainRow] = new CSysPageDialItem(this, find(MBCParam::kAutoGain), plain);
    rows[kLookaheadRow] = new CSysPageDialItem(this, find(MBCParam::kLookahead), plain);
    rows[kRatioStepsRow] = new CSysPageDialItem(this, find(MBCParam::kRatioSteps), plain);
    rows[kFolderRow] = new CSysPageFolderItem(this, info.dialogOwner, info.effect);
    rows[kSupportRow] = new CSysPageSupportItem(this, info.effect);

    // Indexed by the same k as rows, so the order has to follow the Row enum.
    static const char* const kLabels[kRowCount] = {
        "Scope ECO Mode:",      "Master Output Limiter:", "Post Limiter Gain:", "Show Local Readouts:",
        "Compressor Auto Gain:", "Lookahead/Response:",    "Ratio in Steps:",    "Preset Folder",
        "",
    };
    const CViewRect& r = size;
    // With the page's top at 0, row 5 covers 105 to 124 and the folder row, k = 7, covers 143 to
    // 183. The support row is measured from the bottom instead, so a page less than 228 high makes
    // it overlap the folder row.
    for (int k = 0; k < kRowCount; ++k) {
        CViewRect rowRect;
        if (k <= kRatioStepsRow)
            rowRect = CViewRect(r.left, r.top + kFirstRowOffset + kRowPitch * k, r.right,
                                r.top + kFirstRowOffset + kRowPitch * (k + 1));
        else if (k == kFolderRow)
            rowRect = CViewRect(r.left, r.top + kFirstRowOffset + kRowPitch * k, r.right,
                                r.top + kFirstRowOffset + kRowPitch * k + kFolderRowHeight);
        else
            rowRect = CViewRect(r.left, r.bottom - kSupportRowAbove, r.right, r.bottom + kSupportRowBelow);
        rows[k]->setRect(rowRect);
        rows[k]->setLabel(kLabels[k]);
    }
}

CSysPageItem* CSysPageDisplay::getRow(int index) const
{
    return index >= 0 && index < kRowCount ? rows[index] : nullptr;
}

bool CSysPageDisplay::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CSysPageDisplay") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* CSysPageDisplay::newCopy() const
{
    return new (std::nothrow) CSysPageDisplay(*this);
}

void CSysPageDisplay::applyParameterChange(Norix::CProperty* changed)
{
    // Compared by pointer; a null or another parameter still goes to the base class.
    if (changed != nullptr && changed == listenedParameter)
        return;
    CControl::applyParameterChange(changed);
}

bool CSysPageDisplay::takeMarks()
{
    bool marked = CControl::takeMarks();
    // The row is asked before marked is looked at. With the operands swapped, the first marked row
    // would stop the later ones from giving up their marks in this pass.
    for (CSysPageItem* row : rows)
        if (row != nullptr)
            marked = row->takeMarks() || marked;
    return marked;
}

// ---- Drawing ----

void CSysPageDisplay::draw(CPaintContext* context)
{
    // Cleared first: a row whose animation still runs marks the page again while it draws.
    setDirty(false);
    if (context == nullptr)
        return;
    for (CSysPageItem* row : rows) {
        if (row == nullptr)
            continue;
        CViewRect r;
        row->getRect(r);
        // Only the separator uses the snapped copy; the row draws from the rectangle it was given
        // in setRect.
        r = CSysPageItem::snapped(r);
        context->setLineWidth(0.5);
        context->setLineColor(kGuiPaleBlue200);
        context->drawLine(r.left, r.top, r.right, r.top);
        row->draw(context);
    }
}

// ---- Meters ----

void CSysPageDisplay::setLimiterGain(float gain) noexcept
{
    // The reading is stored before the page is marked; the other way round, the redraw could be
    // spent on the old value.
    if (limiterRow != nullptr)
        limiterRow->feedMeter(gain);
    ViewMarks::markShown(this);
}

void CSysPageDisplay::setOutputPeak(float peak) noexcept
{
    if (levelRow != nullptr)
        levelRow->feedMeter(peak);
    ViewMarks::markShown(this);
}

// ---- Mouse ----

int CSysPageDisplay::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    // A row that is hit but refuses the press does not end the search. Any answer other than
    // kMouseNotHandled makes the row the captured one.
    for (CSysPageItem* row : rows) {
        if (row == nullptr || !row->hitTest(where))
            continue;
        if (row->onMouseDown(where, buttons) == Vesto::kMouseNotHandled)
            continue;
        capturedRow = row;
        pressPoint = where;
        // The size passed is 99, the most text bytes a row may write, which leaves the last byte
        // of the buffer for the terminator.
        row->updateHint(where, hintBuffer, kHintSize - 1, readoutParameter);
        return Vesto::kMouseHandled;
    }
    return Vesto::kMouseNotHandled;
}

int CSysPageDisplay::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    // A captured row gets the move without a hit test, so a drag may leave its rectangle.
    if (capturedRow != nullptr) {
        const int result = capturedRow->onMouseMoved(where, buttons);
        // The readout keeps describing the grabbed control, wherever the mouse went.
        capturedRow->updateHint(pressPoint, hintBuffer, kHintSize - 1, readoutParameter);
        return result;
    }
    // With no button held by a row, a move only refreshes the hint and is not passed on. Over no
    // row at all, the last hint stays as it is.
    for (CSysPageItem* row : rows) {
        if (row == nullptr || !row->hitTest(where))
            continue;
        row->updateHint(where, hintBuffer, kHintSize - 1, readoutParameter);
        return Vesto::kMouseHandled;
    }
    return Vesto::kMouseNotHandled;
}

int CSysPageDisplay::onMouseEntered(const CViewPoint& where, const int32_t& buttons)
{
    onMouseMoved(where, buttons);
    return Vesto::kMouseHandled;
}

int CSysPageDisplay::onMouseUp(const CViewPoint& where, const int32_t& buttons)
{
    if (capturedRow != nullptr)
        capturedRow->onMouseUp(where, buttons);
    // Cleared whatever the row answered, or later moves would still go to it as a drag.
    capturedRow = nullptr;
    return Vesto::kMouseHandled;
}
