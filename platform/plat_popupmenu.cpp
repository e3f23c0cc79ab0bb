/*
 * Sends a menu request to a presenter, finds entries by their titles, and implements the scripted
 * presenter that answers from a queue. The installed and native presenters sit in separate slots,
 * with the logging one as the last resort. A scripted answer given as a path is resolved against
 * the menu of the request only when that request arrives, so answers can be queued before the menu
 * exists.
 */
#include "platform/plat_popupmenu.h"

#include <cstdio>

namespace {

PlatPresenterSlot<PlatMenuPresenter> g_presenter;
PlatPresenterSlot<PlatMenuPresenter> g_native;

// The presenter of a machine without a window system: logs the request and cancels.
class LoggingPresenter : public PlatMenuPresenter {
public:
    int track(const PlatMenuRequest& request) override
    {
        fprintf(stderr, "[pop-up menu] %zu entries at (%d, %d) (cancelled)\n", request.menu.items.size(),
                request.where.x, request.where.y);
        return kPlatMenuCancel;
    }
};

LoggingPresenter g_logging;

} // namespace

int plat_menu_track(const PlatMenuRequest& request)
{
    // The null fallback shows whether a presenter is installed; only without one does the owner
    // matter.
    PlatMenuPresenter* presenter = g_presenter.get(nullptr);
    if (presenter == nullptr) {
        // A null owner is not looked up, so such a menu goes to the logger even when a native
        // presenter is set.
        PlatWindow* near = request.owner != nullptr ? plat_window_find_native(request.owner) : nullptr;
        if (near != nullptr) {
            PlatMenuRequest onDisplay = request;
            onDisplay.owner = near;
            return g_native.get(&g_logging)->track(onDisplay);
        }
        presenter = &g_logging;
    }
    return presenter->track(request);
}

void plat_menu_set_presenter(PlatMenuPresenter* presenter)
{
    // The slot's lock covers only the pointer, so a presenter must stay alive until any track call
    // already running on it has returned.
    g_presenter.set(presenter);
}

void plat_menu_set_native_presenter(PlatMenuPresenter* presenter)
{
    g_native.set(presenter);
}

int plat_menu_find_path(const PlatMenu& menu, const std::vector<std::string>& titles)
{
    const std::vector<PlatMenuItem>* items = &menu.items;
    for (size_t level = 0; level < titles.size(); ++level) {
        const PlatMenuItem* found = nullptr;
        for (const PlatMenuItem& item : *items) {
            // The first entry with the title wins, and the search never backs up: if it is greyed,
            // a later entry of the same title is not tried.
            if (!item.separator && item.title == titles[level]) {
                found = &item;
                break;
            }
        }
        if (found == nullptr)
            return kPlatMenuCancel;
        // For {"File", "Open"}, level 0 descends into File's submenu and level 1 is the last, so
        // Open's id is the answer.
        if (level + 1 == titles.size())
            return found->choosable() ? found->id : kPlatMenuCancel;
        // A greyed or disabled submenu does not open.
        if (!found->hasSubmenu || found->grayed || found->disabled)
            return kPlatMenuCancel;
        items = &found->submenu;
    }
    // Reached only when titles is empty.
    return kPlatMenuCancel;
}

void PlatScriptedMenus::answerId(int id)
{
    std::lock_guard<std::mutex> guard(lock_);
    script_.push_back(Answer{id, {}});
}

void PlatScriptedMenus::answerPath(std::vector<std::string> titles)
{
    std::lock_guard<std::mutex> guard(lock_);
    // An empty list leaves the path empty, so track falls back to the id stored here and cancels.
    script_.push_back(Answer{kPlatMenuCancel, std::move(titles)});
}

void PlatScriptedMenus::answerCancel()
{
    answerId(kPlatMenuCancel);
}

int PlatScriptedMenus::track(const PlatMenuRequest& request)
{
    Answer answer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Recorded before the script is checked, so a menu cancelled for want of an answer is
        // still listed.
        requests_.push_back(request);
        if (script_.empty())
            return kPlatMenuCancel;
        answer = std::move(script_.front());
        script_.pop_front();
    }
    return answer.path.empty() ? answer.id : plat_menu_find_path(request.menu, answer.path);
}

std::vector<PlatMenuRequest> PlatScriptedMenus::requests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy made under the lock, which later track calls do not change.
    return requests_;
}

size_t PlatScriptedMenus::pendingAnswers() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return script_.size();
}
