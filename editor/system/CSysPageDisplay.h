// The editor's settings page, shown in place of the multiband display while the system button is on: one control
// that draws a column of nine rows and routes the mouse to them. Seven rows carry a label and one or two mini dials
// on global parameters of the effect (scope economy mode, master limiter and its release, the absolute output
// gain, local readouts, compressor auto gain, lookahead/response, ratio steps); two of them also show a meter. The
// eighth shows the preset folder with "Open" (the desktop's file manager) and "Change" (a folder dialog); the
// ninth the version, four credit lines and a "Support" button that writes the support file. Hovering over a row,
// or dragging one of its dials, puts a one-line hint into the editor's readout.
//
// The dials belong to their rows, not to any container: the page draws them and passes the mouse to them, and
// takes the marks other threads leave on them at the idle pass (takeMarks).
//
// Threads: [UI thread], except setLimiterGain and setOutputPeak, which the editor's idle pass calls with the meter
// readings (a test may call them from one other thread). They store one float each and mark the page while it is
// shown (on another thread they leave a mark for the UI thread's idle pass).
#pragma once

#include "editor/system/CSysPageItem.h"
#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

class CMBCPlugin;
class CSysPageFolderItem;
class CSysPageSupportItem;

namespace Norix {
class CPropertyManager;
}

class CSysPageDisplay : public Vesto::CControl {
public:
    static constexpr int kRowCount = 9;
    // The hint buffer; rows are told its size as kHintSize - 1.
    static constexpr int kHintSize = 100;
    // Rows in drawing and hit order.
    enum Row : int {
        kScopeRow,
        kLimiterRow,
        kOutputGainRow,
        kReadoutsRow,
        kAutoGainRow,
        kLookaheadRow,
        kRatioStepsRow,
        kFolderRow,
        kSupportRow,
    };

    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new page from this record, stored in result (null when it cannot be allocated).
        Vesto::CView* create() override;

        Norix::CPropertyManager* propertySource = nullptr; // where the rows find their parameters by id
        Norix::CProperty* readoutParameter = nullptr;      // the hints' destination (none: no hints)
        Norix::CProperty* listenedParameter = nullptr;     // listened to, its changes ignored
        CFrame* dialogOwner = nullptr;                     // owner of the folder dialog (null: none)
        CMBCPlugin* effect = nullptr;
    };

    explicit CSysPageDisplay(const CInfo& info);
    // A page built anew from the same sources and rectangle (rows and dials of its own; meters start empty).
    CSysPageDisplay(const CSysPageDisplay& other);
    ~CSysPageDisplay() override;

    // No background; each row under a separator line along its top edge.
    void draw(CPaintContext* context) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    // Entering the page describes the row under the mouse, as a move does.
    int onMouseEntered(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "CSysPageDisplay"; }
    bool takeMarks() override;

    // [any thread, one feeder at a time] The master limiter's linear gain and the linear output peak since the previous
    // feed, smoothed into the rows' meters.
    void setLimiterGain(float gain) noexcept;
    void setOutputPeak(float peak) noexcept;

    CSysPageItem* getRow(int index) const;
    CSysPageItem* getCapturedRow() const { return capturedRow; }
    Norix::CProperty* getReadoutParameter() const { return readoutParameter; }
    CFrame* getDialogOwner() const { return info.dialogOwner; }
    CMBCPlugin* getEffect() const { return info.effect; }
    const char* getHintBuffer() const { return hintBuffer; }

protected:
    // The listened parameter's changes are ignored.
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    void buildRows();

    CInfo info;
    Norix::CProperty* readoutParameter = nullptr;
    Norix::CProperty* listenedParameter = nullptr;
    CViewPoint pressPoint;
    char hintBuffer[kHintSize] = {};
    CSysPageItem* rows[kRowCount] = {};
    CSysPageItem* capturedRow = nullptr;
    CSysPageLimiterItem* limiterRow = nullptr;
    CSysPageLevelItem* levelRow = nullptr;
};
