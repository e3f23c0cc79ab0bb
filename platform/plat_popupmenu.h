// Pop-up menus: a plain model of a menu (entries with titles, command ids, separators, column breaks, greyed and
// disabled entries, check marks, submenus) that a presenter shows at a point on the screen until the user chooses a
// command or cancels. Modal: plat_menu_track returns when the menu has closed.
//
// The model knows nothing of who built it. Titles are UTF-8 of any length, shown whole.
//
// Presenters. What shows the menu is a presenter (PlatMenuPresenter). An installed presenter answers every request
// (tests install a PlatScriptedMenus, below, which records every request and answers from a script, by command id
// or by the path of titles a user would click). Otherwise a menu whose owner is a window on the display (see
// plat_window_find_native) goes to the native presenter with that PlatWindow as its owner; the GUI toolkit fills it
// in (it draws the menu in pop-up windows and tracks the pointer). Any other menu goes to the default presenter,
// which logs the request to standard error and cancels.
#pragma once

#include "platform/plat_presenter.h"
#include "platform/plat_window.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The answer of a menu nobody chose from.
constexpr int kPlatMenuCancel = -1;

struct PlatMenuItem {
    std::string title;                // as shown, UTF-8
    int id = kPlatMenuCancel;         // the command of an entry that is neither a separator nor a submenu
    bool separator = false;
    bool columnBreak = false;         // a new column starts at this entry
    bool grayed = false;              // shown greyed, cannot be chosen
    bool disabled = false;            // shown normally, cannot be chosen
    bool checked = false;             // shown with a check mark
    bool hasSubmenu = false;          // the entry opens submenu
    std::vector<PlatMenuItem> submenu;

    // True when the user can choose the entry (a command that is neither greyed nor disabled).
    bool choosable() const { return !separator && !hasSubmenu && !grayed && !disabled && id != kPlatMenuCancel; }
};

struct PlatMenu {
    std::vector<PlatMenuItem> items;
};

struct PlatMenuRequest {
    void* owner = nullptr; // the window the menu belongs to (a PlatWindow*), null for none
    PlatPoint where;       // screen pixels of the menu's top-left corner
    PlatMenu menu;
};

class PlatMenuPresenter {
public:
    // [owning thread, blocks until the menu closes] Shows request's menu and returns the id of the command
    // chosen, or kPlatMenuCancel.
    virtual int track(const PlatMenuRequest& request) = 0;

protected:
    ~PlatMenuPresenter() = default;
};

// [owning thread, blocks until the menu closes] Shows the menu through the installed presenter; the chosen
// command's id, or kPlatMenuCancel.
int plat_menu_track(const PlatMenuRequest& request);
// [any thread] Installs a presenter (not owned); null restores the default (log and cancel).
void plat_menu_set_presenter(PlatMenuPresenter* presenter);
// [any thread] The presenter (not owned) of menus whose owner is a window on the display, when no presenter is
// installed; null for none (such menus then go to the default presenter too).
void plat_menu_set_native_presenter(PlatMenuPresenter* presenter);

// The id of the entry reached by following titles (the titles as shown, one per level: submenus, then the entry),
// when the user could choose it; kPlatMenuCancel otherwise (no such path, a separator, a greyed or disabled entry,
// a submenu at the end).
int plat_menu_find_path(const PlatMenu& menu, const std::vector<std::string>& titles);

// A presenter for tests: records every request (the whole model) and answers from its script, first in first out:
// an id as given (even one no entry has, as a broken back end might), the entry a path of titles leads to (cancel
// when the user could not choose it), or cancel. With the script empty it cancels.
class PlatScriptedMenus : public PlatMenuPresenter {
public:
    void answerId(int id);
    void answerPath(std::vector<std::string> titles);
    void answerCancel();

    int track(const PlatMenuRequest& request) override;
    std::vector<PlatMenuRequest> requests() const;
    size_t pendingAnswers() const;

private:
    struct Answer {
        int id = kPlatMenuCancel;
        std::vector<std::string> path; // used when not empty
    };
    mutable std::mutex lock_;
    std::deque<Answer> script_;
    std::vector<PlatMenuRequest> requests_;
};

// Installs a presenter for the life of the object and restores the default when it goes.
using PlatMenuPresenterScope = PlatPresenterScope<PlatMenuPresenter, &plat_menu_set_presenter>;
