/*
 * Shows a text field as a child window of the field's own window. The field keeps the text,
 * selection and caret, while the view here keeps the window, a canvas and a scroll offset. Keys
 * and clicks reaching the window become calls on the field, onFieldChanged invalidates the whole
 * window, and the next paint reads the state back from the field. A view is built in two steps,
 * construction and then open, and makeView joins them so that the field side gets either an open
 * view or null.
 */
#include "toolkit/platform/CTextFieldWindow.h"

#include "toolkit/platform/CNativeLook.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vesto {

namespace {

using namespace NativeLook;

constexpr int kPadding = 1; // between the field's edge and its text

CanvasColor canvasColor(const PlatColor& c)
{
    return CanvasColor{c.red, c.green, c.blue, 255};
}

// Encodes one code point as one to four UTF-8 bytes. For 0xE9 the two-byte branch gives 0xC0 | 3 =
// 0xC3 and 0x80 | 0x29 = 0xA9. Codes from 0x110000 on match no branch and give an empty string.
std::string utf8Of(uint32_t code)
{
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x110000) {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Keys that edit or end editing, even when the keyboard map gives them a character.
bool isEditingKey(int key)
{
    return key == kPlatKeyReturn || key == kPlatKeyTab || key == kPlatKeyEscape || key == kPlatKeyBackspace ||
           key == kPlatKeyDelete;
}

// One object serves as the field's view and as the window's owner, so it must live as long as the
// window. It owns window_ but only refers to field_.
class FieldWindow : public PlatTextFieldView, public PlatWindowOwner {
public:
    explicit FieldWindow(PlatTextField& field) : field_(field)
    {
        const PlatTextFieldSetup& setup = field.getSetup();
        // The font is chosen once, before there is a window. If that fails, painting stops after
        // the background.
        hasFont_ = selectFont(canvas_, std::max(1, setup.fontHeight), setup.fontWeight >= 700);
    }
    ~FieldWindow() override { delete window_; }

    bool open()
    {
        // Width and height are raised to at least 1, which also keeps the caret clamp in
        // onWindowPaint valid (its upper bound is the width less 1).
        const PlatRect& r = field_.getSetup().rect;
        window_ = plat_window_create(field_.getWindow(), r.left, r.top, std::max(1, r.right - r.left),
                                     std::max(1, r.bottom - r.top), this);
        if (window_ == nullptr)
            return false;
        window_->setFocus();
        onFieldChanged();
        return true;
    }

    void onFieldChanged() override
    {
        // window_ is null until open has created it. A change reported before that is not lost, as
        // open itself ends with a call here.
        if (window_ != nullptr)
            window_->invalidate(PlatRect{0, 0, window_->getWidth(), window_->getHeight()});
    }

    bool onWindowInput(PlatWindow& w, PlatInputEvent& event) override
    {
        switch (event.kind) {
        case kPlatInputKeyDown:
            // A character is typed only if it is printable and neither Control nor Alt is held.
            // Shift+A is typed, while Control+A goes to pressKey with its modifiers.
            if (event.character >= 0x20 && event.character != 0x7F && !isEditingKey(event.key) &&
                (event.modifiers & (kPlatModControl | kPlatModAlt)) == 0)
                field_.type(utf8Of(event.character));
            else if (event.key != kPlatKeyNone)
                field_.pressKey(event.key, event.modifiers); // the last thing done: the field may be gone
            return true;
        case kPlatInputButtonDown:
            if (event.button == kPlatButtonLeft) {
                if (!w.hasFocus())
                    w.setFocus();
                placeCaret(event.where.x);
            }
            return true;
        default: return true; // nothing goes on to the host while the field is open
        }
    }

    void onWindowFocus(PlatWindow&, bool focused) override
    {
        if (!focused)
            field_.loseFocus(); // the last thing done: the field may be gone
    }

    void onWindowPaint(PlatWindow&, PlatSurface& s) override
    {
        const PlatTextFieldSetup& setup = field_.getSetup();
        const std::string& text = field_.getText();
        canvas_.attach(s.pixels, static_cast<unsigned>(s.width), static_cast<unsigned>(s.height), s.stride);
        // The surface's clip ends one past its last column and row, while the clip box takes the
        // last ones themselves: a clip of 0 to 100 becomes 0 to 99.
        canvas_.setClipBox(s.clip.left, s.clip.top, s.clip.right - 1, s.clip.bottom - 1);
        fillRect(canvas_, PlatRect{0, 0, s.width, s.height}, canvasColor(setup.backColor));
        if (!hasFont_)
            return;
        // textStart also updates scroll_, so it runs before anything is drawn and its result is
        // the origin for text, highlight and caret alike.
        const double base = textStart(s.width);
        const double middle = s.height / 2.0;
        const bool focused = field_.hasFocus();
        const int start = field_.getSelectionStart();
        const int end = field_.getSelectionEnd();
        canvas_.setTextAlignment(0, 2);
        canvas_.setFillColor(canvasColor(setup.textColor));
        canvas_.drawText(base, middle, text.c_str(), true, 0.0, 0.0);
        if (focused && start != end) {
            // Rounding outwards covers partly filled columns: edges at 11.3 and 26.6 give columns
            // 11 up to 27.
            const int left = static_cast<int>(std::floor(base + widthOf(start)));
            const int right = static_cast<int>(std::ceil(base + widthOf(end)));
            // Cutting the highlight to the clip keeps its own clip box, set below, from reaching
            // outside the area being painted.
            const PlatRect selection{std::max(left, s.clip.left), std::max(0, s.clip.top),
                                     std::min(right, s.clip.right), s.clip.bottom};
            if (!selection.isEmpty()) {
                fillRect(canvas_, selection, kHotColor);
                canvas_.saveState();
                canvas_.setClipBox(selection.left, selection.top, selection.right - 1, selection.bottom - 1);
                canvas_.setFillColor(kHotTextColor);
                // The whole text is drawn again from the same origin, not just the selected part,
                // so the glyphs fall exactly on those of the first pass and only the colour
                // differs.
                canvas_.drawText(base, middle, text.c_str(), true, 0.0, 0.0);
                canvas_.restoreState();
            }
        } else if (focused) {
            // The clamp keeps the one-pixel caret inside the window: in a width of 100, a caret at
            // 100.2 is drawn in column 99.
            const int x = std::clamp(static_cast<int>(std::floor(base + widthOf(field_.getCaret()))), 0, s.width - 1);
            fillRect(canvas_, PlatRect{x, 1, x + 1, s.height - 1}, canvasColor(setup.textColor));
        }
    }

private:
    // Takes a byte offset into the UTF-8 text, not a character count; it has to lie on a character
    // boundary.
    double widthOf(int bytes)
    {
        const std::string prefix = field_.getText().substr(0, static_cast<size_t>(bytes));
        return canvas_.getTextWidth(prefix.c_str());
    }

    // Where the text starts in a window width wide: as aligned while it fits, else scrolled just enough to show
    // the caret.
    double textStart(int width)
    {
        const double full = canvas_.getTextWidth(field_.getText().c_str());
        const double room = width - 2.0 * kPadding;
        if (full <= room) {
            scroll_ = 0.0;
            const PlatTextAlign align = field_.getSetup().align;
            return align == kPlatAlignLeft    ? kPadding
                   : align == kPlatAlignRight ? width - kPadding - full
                                              : (width - full) / 2.0;
        }
        const double caret = widthOf(field_.getCaret());
        // Moves the old scroll only as far as the caret requires. With width 100 (room 98), text
        // 150 wide, caret at 120 and scroll 0, the lower bound 23 applies, so the text starts at 1
        // - 23 = -22 and the caret shows at 98.
        scroll_ = std::clamp(scroll_, caret - room + 1.0, caret);
        // Pulls the text back after it has become shorter, so no more than one pixel of the room
        // is left empty behind its end.
        scroll_ = std::clamp(scroll_, 0.0, full - room + 1.0);
        return kPadding - scroll_;
    }

    // The caret to the character boundary nearest window column x.
    void placeCaret(int x)
    {
        const std::string& text = field_.getText();
        const double base = textStart(window_->getWidth());
        int target = 0;
        double best = std::abs(x - base);
        for (size_t i = 1; i <= text.size(); ++i) {
            // Continuation bytes are skipped, so a two-byte character offers only the offsets
            // before and after it. The text's end is tested separately because it is a boundary
            // too.
            if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                continue;
            const double d = std::abs(x - (base + widthOf(static_cast<int>(i))));
            // The strict comparison leaves a tie with the earlier boundary.
            if (d < best) {
                best = d;
                target = static_cast<int>(i);
            }
        }
        // The caret is moved with key presses: Home, then Right until the target offset is
        // reached. The loop also ends when the field refuses a step, so it cannot hang there.
        field_.pressKey(kPlatKeyHome);
        while (field_.getCaret() < target && field_.pressKey(kPlatKeyRight)) {
        }
    }

    PlatTextField& field_;
    PlatWindow* window_ = nullptr;
    VectorCanvas canvas_;
    bool hasFont_ = false;
    // Kept between paints so that the text shifts only when the caret would leave the window.
    double scroll_ = 0.0;
};

PlatTextFieldView* makeView(PlatTextField& field)
{
    auto* view = new FieldWindow(field);
    if (!view->open()) {
        delete view;
        return nullptr;
    }
    return view;
}

} // namespace

void CTextFieldWindow::install()
{
    // Only the factory is registered here; a window is created when makeView is called for a
    // field.
    plat_textfield_set_native_view(&makeView);
}

} // namespace Vesto
