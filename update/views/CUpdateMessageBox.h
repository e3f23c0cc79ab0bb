// The update notifier's dialog, drawn over the whole editor: a dimmed veil with a 500 x 200 panel asking whether
// to download the installer (state 0, "OK" and "Cancel") or reporting that the download finished (1) or failed
// (2, each with one "OK"). The result states add a line under their text: the file written, or what went wrong.
// It fades in over 300 ms each time it is shown, flashes the veil on a click outside the panel, and takes every
// click while visible (nothing beneath it is reached).
//
// [UI thread] Drawn and clicked on the UI thread.
#pragma once

#include "toolkit/base/CRgba.h"
#include "toolkit/views/CView.h"
#include "toolkit/views/VestoClock.h"

#include <functional>
#include <string>

namespace Orvel {

class CUpdateNotification;

class CUpdateMessageBox : public Vesto::CView {
public:
    enum BoxState : int32_t { kQuestion = 0, kFinished = 1, kFailed = 2 };
    static constexpr int kFadeMs = 300;
    static constexpr int kFlashMs = 100;

    // size: the whole parent; the panel and its buttons are centred in it. mode: the session's (1 or 2).
    CUpdateMessageBox(const CViewRect& size, CUpdateNotification* notification, int mode);

    void draw(CPaintContext* context) override;
    // Restarts the fade, then shows or hides.
    void setVisible(bool value) override;
    // Always 1: the box takes the click (see the class comment).
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;

    void setBoxState(int32_t state) { boxState = state; }
    int32_t getBoxState() const { return boxState; }
    // The line under the text of states 1 and 2 ("" for none): 14 px, centred in detailRect(), its middle left
    // out (as "...") when it is wider than that.
    void setDetail(const std::string& text);
    const std::string& getDetail() const { return detail; }
    CViewRect detailRect() const;
    int32_t getMode() const { return mode; }
    const CViewRect& getDialogRect() const { return dialog; }
    const CViewRect& getLeftButton() const { return leftButton; }
    const CViewRect& getCentreButton() const { return centreButton; }
    const CViewRect& getRightButton() const { return rightButton; }

    // The texts of a box state (null outside 0..2); the question's text follows the mode.
    static const char* titleOf(int32_t state);
    static const char* textOf(int32_t state, int32_t mode);

private:
    void drawButton(CPaintContext* context, const CViewRect& button, const CRgba& colour, const char* label);
    void drawDetail(CPaintContext* context);

    Vesto::Vesto_Animation fade;
    Vesto::Vesto_Animation flash;
    CViewRect dialog;
    CUpdateNotification* notification;
    CViewRect leftButton;
    CViewRect centreButton;
    CViewRect rightButton;
    CViewPoint mousePosition;
    int32_t boxState = kQuestion;
    int32_t mode;
    std::string detail;
    std::string shownDetail; // detail as it fits the panel, once measured
    bool detailMeasured = false;
};

// [UI thread] text as wide as maxWidth at most by measure: text itself when it fits, otherwise its start and its end
// around "...", keeping twice as much of the end (where a path has its file name) as of the start.
std::string shortenToWidth(const std::string& text, double maxWidth, const std::function<double(const char*)>& measure);

// The update views' notice colour: the box's title and title bar.
extern const CRgba kNoticeColor;

// True when point lies in rect, all four edges included.
bool containsInclusive(const CViewRect& rect, const CViewPoint& point);

} // namespace Orvel
