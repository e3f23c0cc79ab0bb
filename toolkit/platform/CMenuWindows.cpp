/*
 * Shows pop-up menus in windows of its own and returns the id chosen, or kPlatMenuCancel. track
 * runs a MenuTracker for one menu: it opens a Level per visible menu, each with its window and
 * layout, and spins a modal loop until finish stores a result. The first level grabs the input, so
 * the tracker turns positions into screen points and looks up the level beneath them. levels_ is a
 * stack from the first menu to the deepest submenu, and keys act on its last element.
 */
#include "toolkit/platform/CMenuWindows.h"

#include "toolkit/platform/CNativeLook.h"

#include <algorithm>
#include <memory>

namespace Vesto {

namespace {

using namespace NativeLook;

// Stacks the entries downwards and starts a new column at each break. An entry's left and right
// edges are unknown until its column is complete, since the widest title sets the width, so
// closeColumn fills them in afterwards.
CMenuLayout layoutWith(TextMeasure& measure, const std::vector<PlatMenuItem>& items)
{
    CMenuLayout result;
    result.items.resize(items.size());
    int columnX = CMenuWindows::kBorder;
    int y = CMenuWindows::kBorder;
    int columnWidth = CMenuWindows::kMinColumnWidth;
    int bottom = y;
    size_t columnStart = 0;
    const auto closeColumn = [&](size_t end) {
        for (size_t k = columnStart; k < end; ++k) {
            result.items[k].left = columnX;
            result.items[k].right = columnX + columnWidth;
        }
        columnX += columnWidth;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const PlatMenuItem& item = items[i];
        // A break on the first entry of a column is ignored, which avoids an empty column when the
        // very first item carries one.
        if (item.columnBreak && i > columnStart) {
            closeColumn(i);
            columnStart = i;
            columnWidth = CMenuWindows::kMinColumnWidth;
            y = CMenuWindows::kBorder;
        }
        const int height = item.separator ? CMenuWindows::kSeparatorHeight : CMenuWindows::kItemHeight;
        result.items[i].top = y;
        result.items[i].bottom = y + height;
        y += height;
        // Kept across columns, so the window is as tall as the longest one.
        bottom = std::max(bottom, y);
        if (!item.separator) {
            const double text = measure.width(item.title.c_str());
            // Adding 0.999 before the cut rounds the text width up: 40.2 becomes 41 while 40.0
            // stays 40. Separators do not widen the column.
            columnWidth = std::max(columnWidth, CMenuWindows::kCheckWidth + static_cast<int>(text + 0.999) +
                                                    CMenuWindows::kArrowWidth);
        }
    }
    closeColumn(items.size());
    // columnX already includes the left border, so only the right one is added. Columns of 120 and
    // 90 with a border b give 2b + 210. The minimums here and below keep an empty list from
    // producing a degenerate window.
    result.width = std::max(columnX, CMenuWindows::kMinColumnWidth) + CMenuWindows::kBorder;
    result.height = std::max(bottom, CMenuWindows::kItemHeight / 2) + CMenuWindows::kBorder;
    return result;
}

bool highlightable(const PlatMenuItem& item)
{
    return !item.separator && !item.grayed && !item.disabled;
}

bool contains(const PlatRect& r, int x, int y)
{
    // Right and bottom are exclusive, so a point on the edge shared by two entries belongs to just
    // one of them.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class MenuTracker;

// One open level: its entries, where they lie, its window, the highlighted entry and the one whose submenu is
// open below it.
struct Level : PlatWindowOwner {
    MenuTracker* tracker = nullptr;
    // Points into the request's item tree, which therefore has to stay unchanged while the level
    // is open.
    const std::vector<PlatMenuItem>* items = nullptr;
    CMenuLayout layout;
    PlatWindow* window = nullptr;
    int hot = -1;
    int opened = -1;

    bool onWindowInput(PlatWindow& w, PlatInputEvent& event) override;
    void onWindowPaint(PlatWindow& w, PlatSurface& surface) override;
    void onWindowLost(PlatWindow& w) override;

    // The entry under screen point p (-1 for none or a separator); false when p is outside the window.
    bool entryAt(PlatPoint p, int& index) const
    {
        const PlatPoint origin = window->getScreenPosition();
        const int x = p.x - origin.x;
        const int y = p.y - origin.y;
        index = -1;
        // Inside the window but on the border or a separator, the answer is true with index -1;
        // callers use this to tell "on the menu, on no entry" from "outside".
        if (x < 0 || y < 0 || x >= window->getWidth() || y >= window->getHeight())
            return false;
        for (size_t i = 0; i < layout.items.size(); ++i)
            if (!(*items)[i].separator && contains(layout.items[i], x, y))
                index = static_cast<int>(i);
        return true;
    }
};

class MenuTracker {
public:
    explicit MenuTracker(PlatWindow* owner) : owner_(owner) { hasFont_ = selectFont(canvas_); }
    ~MenuTracker() { closeFrom(0); }

    int run(const PlatMenuRequest& request)
    {
        // Modal state brackets everything, including the closing of the windows. If the first
        // window cannot be created, the loop is skipped and result_ is still kPlatMenuCancel.
        plat_window_begin_modal();
        if (open(request.menu.items, request.where)) {
            levels_.front()->window->grabInput();
            // The loop ends when the predicate sees finished_, which finish sets from inside an
            // input callback.
            plat_window_run_modal([](void* self) { return static_cast<MenuTracker*>(self)->finished_; }, this);
            levels_.front()->window->releaseInput();
        }
        closeFrom(0);
        plat_window_end_modal();
        return result_;
    }

    void input(Level& at, PlatInputEvent& event)
    {
        if (finished_)
            return;
        // The event's position is relative to the window that received it, which under the grab
        // need not be the one beneath the pointer, so it is converted to screen coordinates first.
        const PlatPoint origin = at.window->getScreenPosition();
        const PlatPoint p{origin.x + event.where.x, origin.y + event.where.y};
        switch (event.kind) {
        case kPlatInputMove: pointerMoved(p); return;
        case kPlatInputButtonDown:
            // A press only cancels, and only outside all levels; choosing waits for the release.
            if (levelAt(p) < 0)
                finish(kPlatMenuCancel);
            return;
        case kPlatInputButtonUp: {
            int index = -1;
            const int level = levelAt(p, &index);
            // A release outside the menus or on an entry that cannot be chosen does nothing, so
            // letting go of the button that opened the menu does not close it.
            if (level >= 0 && index >= 0 && (*levels_[level]->items)[index].choosable())
                finish((*levels_[level]->items)[index].id);
            return;
        }
        case kPlatInputKeyDown: key(event.key); return;
        default: return;
        }
    }

    void paint(Level& level, PlatSurface& s)
    {
        canvas_.attach(s.pixels, static_cast<unsigned>(s.width), static_cast<unsigned>(s.height), s.stride);
        // The surface's clip has exclusive right and bottom edges while the canvas takes inclusive
        // ones: a clip of 0 to 200 becomes 0 to 199.
        canvas_.setClipBox(s.clip.left, s.clip.top, s.clip.right - 1, s.clip.bottom - 1);
        framedRect(canvas_, PlatRect{0, 0, s.width, s.height}, kFrameColor, kBackColor);
        canvas_.setTextAlignment(0, 2);
        for (size_t i = 0; i < level.items->size(); ++i) {
            const PlatMenuItem& item = (*level.items)[i];
            const PlatRect& r = level.layout.items[i];
            const double middle = (r.top + r.bottom) / 2.0;
            if (item.separator) {
                fillRect(canvas_, PlatRect{r.left + 4, r.top + 3, r.right - 4, r.top + 4}, kSeparatorColor);
                continue;
            }
            const bool hot = static_cast<int>(i) == level.hot;
            if (hot)
                fillRect(canvas_, r, kHotColor);
            // Gray takes precedence over the highlight colour. The tick and the submenu arrow use
            // the same ink as the title.
            const CanvasColor ink = item.grayed ? kGrayedColor : hot ? kHotTextColor : kTextColor;
            canvas_.setFillColor(ink);
            if (hasFont_)
                canvas_.drawText(r.left + CMenuWindows::kCheckWidth, middle, item.title.c_str(), true, 0.0, 0.0);
            if (item.checked) {
                const double tick[6] = {r.left + 5.5, middle, r.left + 8.5, middle + 3.5, r.left + 14.5, middle - 4.0};
                canvas_.setLineColor(ink);
                canvas_.setLineWidth(2.0);
                canvas_.drawPolyline(tick, 3);
                // Ends the tick's outline so that the arrow and the following entries are drawn
                // without it.
                canvas_.noLine();
            }
            if (item.hasSubmenu)
                canvas_.drawTriangle(r.right - 12, middle - 4, r.right - 12, middle + 4, r.right - 8, middle);
        }
    }

    void lost() { finish(kPlatMenuCancel); }

private:
    bool open(const std::vector<PlatMenuItem>& items, PlatPoint where)
    {
        // Levels live on the heap because their windows keep the address as owner, and because
        // references to a level must survive the growth of levels_.
        auto level = std::make_unique<Level>();
        level->tracker = this;
        level->items = &items;
        level->layout = layoutWith(measure_, items);
        PlatWindow* near = levels_.empty() ? owner_ : levels_.back()->window;
        level->window = plat_window_create_popup(near, where.x, where.y, level->layout.width, level->layout.height,
                                                 level.get());
        // On failure the new level is dropped and levels_ is as before, so the menus already open
        // carry on.
        if (level->window == nullptr)
            return false;
        level->window->invalidate(PlatRect{0, 0, level->layout.width, level->layout.height});
        levels_.push_back(std::move(level));
        return true;
    }

    // Closes the levels from index on (deepest first).
    void closeFrom(size_t index)
    {
        while (levels_.size() > index) {
            // The window goes first, since it refers to the level as its owner.
            delete levels_.back()->window;
            levels_.pop_back();
        }
        // The level now on top has no submenu open any more; clearing opened lets the same entry
        // open it again.
        if (!levels_.empty())
            levels_.back()->opened = -1;
    }

    // The deepest level whose window holds p (and the entry there), -1 for none.
    int levelAt(PlatPoint p, int* index = nullptr) const
    {
        // A submenu may overlap its parent, so the search runs from the deepest level and the
        // upper window wins. On a miss the caller's index is not touched.
        for (int l = static_cast<int>(levels_.size()) - 1; l >= 0; --l) {
            int entry = -1;
            if (levels_[static_cast<size_t>(l)]->entryAt(p, entry)) {
                if (index != nullptr)
                    *index = entry;
                return l;
            }
        }
        return -1;
    }

    void setHot(Level& level, int index)
    {
        // Separators and grayed or disabled entries clear the highlight instead of taking it.
        if (index >= 0 && !highlightable((*level.items)[static_cast<size_t>(index)]))
            index = -1;
        // Moves within one entry cause no repaint.
        if (level.hot == index)
            return;
        level.hot = index;
        level.window->invalidate(PlatRect{0, 0, level.layout.width, level.layout.height});
    }

    // Opens the submenu of level l's entry index (closing deeper levels first); nothing when it has none.
    void openSubmenu(size_t l, int index)
    {
        Level& level = *levels_[l];
        const PlatMenuItem& item = (*level.items)[static_cast<size_t>(index)];
        if (!item.hasSubmenu || !highlightable(item) || level.opened == index)
            return;
        closeFrom(l + 1);
        const PlatPoint origin = level.window->getScreenPosition();
        const PlatRect& r = level.layout.items[static_cast<size_t>(index)];
        // Submenu entries start kBorder below their window's top, so moving the window up by that
        // much lines the first one up with its parent: with an origin at 100 and r.top 40, both
        // lie at 140.
        if (open(item.submenu, PlatPoint{origin.x + r.right, origin.y + r.top - CMenuWindows::kBorder}))
            levels_[l]->opened = index;
    }

    void pointerMoved(PlatPoint p)
    {
        int index = -1;
        const int l = levelAt(p, &index);
        if (l < 0) {
            // Leaving all menus clears only the deepest highlight; open submenus and the
            // highlighted entries leading to them stay.
            setHot(*levels_.back(), -1);
            return;
        }
        Level& level = *levels_[static_cast<size_t>(l)];
        setHot(level, index);
        // On a border or separator deeper levels are kept, so crossing one does not shut a
        // submenu.
        if (index < 0)
            return;
        // Moving to another entry closes the old submenu even if the new entry has none of its
        // own.
        if (level.opened != index)
            closeFrom(static_cast<size_t>(l) + 1);
        openSubmenu(static_cast<size_t>(l), index);
    }

    void key(int key)
    {
        Level& level = *levels_.back();
        const int count = static_cast<int>(level.items->size());
        switch (key) {
        case kPlatKeyEscape:
            // Escape steps back one level and cancels only at the first one.
            if (levels_.size() > 1)
                closeFrom(levels_.size() - 1);
            else
                finish(kPlatMenuCancel);
            return;
        case kPlatKeyLeft:
            if (levels_.size() > 1)
                closeFrom(levels_.size() - 1);
            return;
        case kPlatKeyUp:
        case kPlatKeyDown: {
            // Up is a step of count - 1 so the remainder stays non-negative: with 5 entries, 3
            // goes to (3 + 4) % 5 = 2, and 0 wraps to 4.
            const int step = key == kPlatKeyDown ? 1 : count - 1;
            int index = level.hot;
            // At most count steps, so a menu with nothing to highlight ends the search; with no
            // entries the body never runs and nothing is divided by zero.
            for (int n = 0; n < count; ++n) {
                index = index < 0 ? (key == kPlatKeyDown ? 0 : count - 1) : (index + step) % count;
                if (highlightable((*level.items)[static_cast<size_t>(index)])) {
                    setHot(level, index);
                    return;
                }
            }
            return;
        }
        case kPlatKeyRight:
        case kPlatKeyReturn:
        case kPlatKeySpace: {
            if (level.hot < 0)
                return;
            const PlatMenuItem& item = (*level.items)[static_cast<size_t>(level.hot)];
            if (item.hasSubmenu) {
                openSubmenu(levels_.size() - 1, level.hot);
                // opened is set only if the submenu's window was created. The new level has no
                // highlight yet, so Down selects its first highlightable entry.
                if (level.opened >= 0)
                    this->key(kPlatKeyDown); // the first entry of the new level
            } else if (key != kPlatKeyRight && item.choosable()) {
                // Right only opens submenus; Return and Space also choose.
                finish(item.id);
            }
            return;
        }
        default: return;
        }
    }

    void finish(int id)
    {
        // The first result stands, so a window lost after a choice cannot turn it into a cancel.
        if (finished_)
            return;
        finished_ = true;
        result_ = id;
    }

    PlatWindow* owner_;
    std::vector<std::unique_ptr<Level>> levels_;
    VectorCanvas canvas_;
    TextMeasure measure_;
    bool hasFont_ = false;
    bool finished_ = false;
    int result_ = kPlatMenuCancel;
};

bool Level::onWindowInput(PlatWindow& w, PlatInputEvent& event)
{
    (void)w;
    tracker->input(*this, event);
    return true;
}

void Level::onWindowPaint(PlatWindow& w, PlatSurface& surface)
{
    (void)w;
    tracker->paint(*this, surface);
}

void Level::onWindowLost(PlatWindow& w)
{
    (void)w;
    tracker->lost();
}

// Static, so the address passed on by install stays valid for as long as the program runs;
// installing again for each native frame passes the same object.
CMenuWindows g_menuWindows;

} // namespace

int CMenuWindows::track(const PlatMenuRequest& request)
{
    auto* owner = static_cast<PlatWindow*>(request.owner);
    // A menu without entries or without an owner window is answered as cancelled, without entering
    // the modal loop.
    if (owner == nullptr || request.menu.items.empty())
        return kPlatMenuCancel;
    MenuTracker tracker(owner);
    return tracker.run(request);
}

CMenuLayout CMenuWindows::layout(const std::vector<PlatMenuItem>& items)
{
    // Uses the same layoutWith as the tracker, so the rectangles match those of a menu shown with
    // the same items.
    TextMeasure measure;
    return layoutWith(measure, items);
}

void CMenuWindows::install()
{
    plat_menu_set_native_presenter(&g_menuWindows);
}

} // namespace Vesto
