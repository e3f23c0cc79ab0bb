/*
 * Lays out, draws and runs a modal message box and hands back one answer code. show computes the
 * layout from the request and gives it to a BoxWindow, whose run opens the dialog and stays in a
 * modal loop until answer_ is no longer 0. Clicks, keys and the loss of the window go through
 * answer, which keeps the first value it gets. Painting and hit testing read the same layout
 * rectangles, so buttons react exactly where they are drawn.
 */
#include "toolkit/platform/CMessageBoxWindow.h"

#include "toolkit/platform/CNativeLook.h"

#include <algorithm>

namespace Vesto {

namespace {

using namespace NativeLook;

constexpr CanvasColor kButtonColor{225, 225, 225, 255};
constexpr CanvasColor kPressedColor{200, 200, 200, 255};
constexpr CanvasColor kErrorColor{200, 40, 40, 255};
constexpr CanvasColor kWarningColor{230, 160, 0, 255};

// Lines of text no wider than width where spaces allow (a longer word keeps a line of its own), at most max.
std::vector<std::string> wrap(TextMeasure& measure, const char* text, int width, int max)
{
    std::vector<std::string> lines;
    std::string paragraph;
    // Wraps one paragraph greedily, adding words to the current line while it fits. An empty
    // paragraph still passes through the loop once and adds an empty line, so blank lines in the
    // text are kept.
    const auto flush = [&](const std::string& words) {
        std::string line;
        size_t start = 0;
        while (start <= words.size()) {
            size_t end = words.find(' ', start);
            if (end == std::string::npos)
                end = words.size();
            const std::string word = words.substr(start, end - start);
            const std::string joined = line.empty() ? word : line + " " + word;
            // The check for an empty line lets an overlong word stand alone without an empty line
            // before it. With width 380, a line of 300 that the next word would bring to 400 is
            // pushed as it is, and that word starts the next line.
            if (!line.empty() && measure.width(joined.c_str()) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = joined;
            }
            start = end + 1;
        }
        lines.push_back(line);
    };
    for (const char* p = text; *p != '\0'; ++p) {
        // A '\r' is dropped, so "\r\n" breaks the line once.
        if (*p == '\n') {
            flush(paragraph);
            paragraph.clear();
        } else if (*p != '\r') {
            paragraph += *p;
        }
    }
    // The last paragraph has no '\n' to flush it. Text ending in '\n' therefore gains an empty
    // last line, and an empty text gives one empty line.
    flush(paragraph);
    if (static_cast<int>(lines.size()) > max)
        lines.resize(static_cast<size_t>(max));
    return lines;
}

bool contains(const PlatRect& r, PlatPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

class BoxWindow : public PlatWindowOwner {
public:
    // The font is selected once, here. If that fails the box still opens and answers, only without
    // text.
    BoxWindow(const PlatMsgBoxRequest& request, CMessageBoxLayout layout) : request_(request), layout_(std::move(layout))
    {
        hasFont_ = selectFont(canvas_);
    }

    int run()
    {
        auto* near = static_cast<PlatWindow*>(request_.owner);
        // Read before the new window takes the focus, so that run knows whether to give it back at
        // the end.
        const bool nearFocused = near != nullptr && near->hasFocus();
        plat_window_begin_modal();
        window_ = plat_window_create_dialog(near, request_.caption, layout_.width, layout_.height, this);
        int answer = kPlatMsgBoxFailed;
        if (window_ != nullptr && window_->isNative()) {
            window_->setFocus();
            window_->invalidate(PlatRect{0, 0, layout_.width, layout_.height});
            // The loop uses this test to know when to stop, so a handler ends the box just by
            // setting answer_. A button whose answer value was 0 could not close it.
            plat_window_run_modal([](void* self) { return static_cast<BoxWindow*>(self)->answer_ != 0; }, this);
            answer = answer_ != 0 ? answer_ : plat_msgbox_default_answer(request_.buttons);
        }
        delete window_;
        window_ = nullptr;
        plat_window_end_modal();
        // Focus goes back only to an owner that had it before and still reports itself alive after
        // the loop.
        if (nearFocused && near->isAlive())
            near->setFocus();
        return answer;
    }

    bool onWindowInput(PlatWindow&, PlatInputEvent& event) override
    {
        switch (event.kind) {
        case kPlatInputButtonDown:
            if (event.button == kPlatButtonLeft)
                for (int i = 0; i < layout_.buttonCount; ++i)
                    if (contains(layout_.buttons[i], event.where)) {
                        pressed_ = i;
                        focus_ = i;
                        redraw();
                    }
            return true;
        case kPlatInputButtonUp:
            if (event.button == kPlatButtonLeft && pressed_ >= 0) {
                // A press only arms the button; the answer waits for the release. Letting go
                // outside the armed button answers nothing, so the user can back out by dragging
                // off it.
                if (contains(layout_.buttons[pressed_], event.where))
                    answer(layout_.answers[pressed_]);
                pressed_ = -1;
                redraw();
            }
            return true;
        case kPlatInputKeyDown: key(event); return true;
        default: return true;
        }
    }

    void onWindowPaint(PlatWindow&, PlatSurface& s) override
    {
        canvas_.attach(s.pixels, static_cast<unsigned>(s.width), static_cast<unsigned>(s.height), s.stride);
        // The clip rectangle excludes its right and bottom edges while the canvas is given the
        // last pixel inside, hence the - 1.
        canvas_.setClipBox(s.clip.left, s.clip.top, s.clip.right - 1, s.clip.bottom - 1);
        fillRect(canvas_, PlatRect{0, 0, s.width, s.height}, kBackColor);
        paintIcon();
        canvas_.setTextAlignment(0, 2);
        canvas_.setFillColor(kTextColor);
        for (size_t i = 0; i < layout_.lines.size() && hasFont_; ++i)
            canvas_.drawText(layout_.text.left, layout_.text.top + (static_cast<double>(i) + 0.5) * CMessageBoxWindow::kLineHeight,
                             layout_.lines[i].c_str(), true, 0.0, 0.0);
        canvas_.setTextAlignment(2, 2);
        for (int i = 0; i < layout_.buttonCount; ++i) {
            const PlatRect& r = layout_.buttons[i];
            framedRect(canvas_, r, i == focus_ ? kHotColor : kFrameColor, i == pressed_ ? kPressedColor : kButtonColor);
            // A second frame one pixel further in makes the focused button's border two pixels
            // thick. Both calls fill the inside, so the label has to be drawn after them.
            if (i == focus_)
                framedRect(canvas_, PlatRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kHotColor,
                           i == pressed_ ? kPressedColor : kButtonColor);
            canvas_.setFillColor(kTextColor);
            if (hasFont_)
                canvas_.drawText((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, layout_.labels[i].c_str(), true,
                                 0.0, 0.0);
        }
    }

    // If an answer was already chosen when the window goes, it stands, because answer ignores
    // later values.
    void onWindowLost(PlatWindow&) override { answer(plat_msgbox_default_answer(request_.buttons)); }

private:
    void answer(int value)
    {
        if (answer_ == 0)
            answer_ = value;
    }

    void redraw()
    {
        if (window_ != nullptr)
            window_->invalidate(PlatRect{0, 0, layout_.width, layout_.height});
    }

    void key(const PlatInputEvent& event)
    {
        const int count = layout_.buttonCount;
        switch (event.key) {
        case kPlatKeyEscape: answer(plat_msgbox_default_answer(request_.buttons)); return;
        case kPlatKeyReturn:
        case kPlatKeySpace: answer(layout_.answers[focus_]); return;
        case kPlatKeyTab:
            // Tab wraps round, while the arrow keys stop at the ends. Adding count before the
            // modulo keeps the backward step from going negative: with 3 buttons, Shift+Tab from 0
            // gives (0 + 3 - 1) % 3 = 2.
            focus_ = (event.modifiers & kPlatModShift) != 0 ? (focus_ + count - 1) % count : (focus_ + 1) % count;
            break;
        case kPlatKeyRight: focus_ = std::min(focus_ + 1, count - 1); break;
        case kPlatKeyLeft: focus_ = std::max(focus_ - 1, 0); break;
        default: return;
        }
        redraw();
    }

    void paintIcon()
    {
        const PlatRect& r = layout_.icon;
        if (r.isEmpty())
            return;
        const CanvasColor colour = request_.icon == kPlatMsgBoxError     ? kErrorColor
                                   : request_.icon == kPlatMsgBoxWarning ? kWarningColor
                                                                         : kHotColor;
        const char* mark = request_.icon == kPlatMsgBoxError ? "x" : request_.icon == kPlatMsgBoxWarning ? "!" : "?";
        const double cx = (r.left + r.right) / 2.0;
        const double cy = (r.top + r.bottom) / 2.0;
        canvas_.noLine();
        canvas_.setFillColor(colour);
        canvas_.drawEllipse(cx, cy, CMessageBoxWindow::kIconSide / 2.0, CMessageBoxWindow::kIconSide / 2.0);
        canvas_.setFillColor(kHotTextColor);
        canvas_.setTextAlignment(2, 2);
        if (hasFont_)
            canvas_.drawText(cx, cy, mark, true, 0.0, 0.0);
    }

    PlatMsgBoxRequest request_;
    CMessageBoxLayout layout_;
    PlatWindow* window_ = nullptr;
    VectorCanvas canvas_;
    bool hasFont_ = false;
    int focus_ = 0;
    int pressed_ = -1;
    // 0 means not answered yet; the first other value ends the modal loop.
    int answer_ = 0;
};

int showBox(const PlatMsgBoxRequest& request, void*)
{
    return CMessageBoxWindow::show(request);
}

} // namespace

CMessageBoxLayout CMessageBoxWindow::layout(const PlatMsgBoxRequest& request)
{
    CMessageBoxLayout out;
    TextMeasure measure;
    // The buttons: each takes the text given for its place (first, No, Cancel) or its standard one.
    struct Button {
        // Index into request.buttonTexts, not the position in the row: Cancel reads text 2 even
        // when it is the second of two buttons.
        int place;
        const char* standard;
        int answer;
    };
    std::vector<Button> buttons;
    switch (request.buttons) {
    case kPlatMsgBoxOk: buttons = {{0, "OK", kPlatMsgBoxAnswerOk}}; break;
    case kPlatMsgBoxOkCancel: buttons = {{0, "OK", kPlatMsgBoxAnswerOk}, {2, "Cancel", kPlatMsgBoxAnswerCancel}}; break;
    case kPlatMsgBoxYesNo: buttons = {{0, "Yes", kPlatMsgBoxAnswerYes}, {1, "No", kPlatMsgBoxAnswerNo}}; break;
    case kPlatMsgBoxYesNoCancel:
        buttons = {{0, "Yes", kPlatMsgBoxAnswerYes},
                   {1, "No", kPlatMsgBoxAnswerNo},
                   {2, "Cancel", kPlatMsgBoxAnswerCancel}};
        break;
    }
    out.buttonCount = static_cast<int>(buttons.size());
    int rowWidth = 0;
    int widths[3] = {};
    for (int i = 0; i < out.buttonCount; ++i) {
        const Button& b = buttons[static_cast<size_t>(i)];
        const char* given = request.buttonTexts[b.place];
        out.labels[i] = given != nullptr ? given : b.standard;
        out.answers[i] = b.answer;
        // Adding 0.999 before the cast rounds a fractional width up so the label has room. A label
        // 60.5 wide counts as 61 and gives 61 + 24 = 85; one 40 wide gives 64 and is raised to 76.
        widths[i] = std::max(kMinButtonWidth, static_cast<int>(measure.width(out.labels[i].c_str()) + 0.999) + 24);
        rowWidth += widths[i] + (i > 0 ? kButtonGap : 0);
    }

    out.lines = wrap(measure, request.text != nullptr ? request.text : "", kMaxTextWidth, kMaxLines);
    int textWidth = 0;
    for (const std::string& line : out.lines)
        textWidth = std::max(textWidth, static_cast<int>(measure.width(line.c_str()) + 0.999));
    const int textHeight = static_cast<int>(out.lines.size()) * kLineHeight;
    int left = kMargin;
    if (request.icon != kPlatMsgBoxNoIcon) {
        out.icon = PlatRect{kMargin, kMargin, kMargin + kIconSide, kMargin + kIconSide};
        left += kIconSide + kMargin;
    }
    const int body = std::max(textHeight, out.icon.isEmpty() ? 0 : kIconSide);
    // Text shorter than the icon is centred against it; taller text leaves the icon at the top.
    // One line beside an icon gives body 32, text from 12 + 8 = 20 to 36, and a box height of 12 +
    // 32 + 12 + 24 + 12 = 92.
    out.text = PlatRect{left, kMargin + (body - textHeight) / 2, left + textWidth, kMargin + (body + textHeight) / 2};
    out.width = std::max(left + textWidth + kMargin, rowWidth + 2 * kMargin);
    out.height = kMargin + body + kMargin + kButtonHeight + kMargin;
    // The row ends at the right margin. Two buttons of 76 make it 160 wide, so in a box 300 wide
    // they start at 300 - 12 - 160 = 128 and at 212.
    int x = out.width - kMargin - rowWidth;
    const int top = out.height - kMargin - kButtonHeight;
    for (int i = 0; i < out.buttonCount; ++i) {
        out.buttons[i] = PlatRect{x, top, x + widths[i], top + kButtonHeight};
        x += widths[i] + kButtonGap;
    }
    return out;
}

int CMessageBoxWindow::show(const PlatMsgBoxRequest& request)
{
    BoxWindow box(request, layout(request));
    return box.run();
}

void CMessageBoxWindow::install()
{
    plat_msgbox_set_native_handler(&showBox, nullptr);
}

} // namespace Vesto
