/*
 * Holds the editing state of one-line text fields and applies the user's input to it. Typed text
 * and editing keys end in a few private steps that change the text or the selection and then
 * notify the view, if there is one. Return, Tab and a lost focus go to the listener, which may
 * destroy the field, so nothing of the field is used after those calls. Positions are byte
 * offsets, while the typing limit counts characters. Open fields are also kept in one list, shared
 * by all threads under a lock, from which each UI gets its own.
 */
#include "platform/plat_textfield.h"

#include "platform/plat_ui.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

namespace {

std::atomic<PlatTextFieldViewFactory> g_viewFactory{nullptr};

// The open fields, oldest first, each with the UI it was opened in (plat_ui_current).
struct OpenField {
    PlatTextField* field;
    const void* ui;
};

struct OpenFields {
    std::mutex lock;
    std::vector<OpenField> list;
};

// Never destroyed (a field may close from the destructor of another static object at unload); its list gives its
// memory back when it empties.
OpenFields& openFieldList()
{
    alignas(OpenFields) static unsigned char storage[sizeof(OpenFields)];
    // A function-local static is initialized once even when several threads arrive together, and
    // placement new into plain storage leaves no destructor to run at exit.
    static OpenFields* o = new (storage) OpenFields;
    return *o;
}

// The fields open in the calling thread's UI, oldest first.
std::vector<PlatTextField*> fieldsOfThisUi()
{
    OpenFields& o = openFieldList();
    const void* ui = plat_ui_current();
    // The caller gets a copy and walks it without the lock, so it can close a field meanwhile,
    // which takes the same lock.
    std::vector<PlatTextField*> mine;
    std::lock_guard<std::mutex> guard(o.lock);
    for (const OpenField& e : o.list)
        if (e.ui == ui)
            mine.push_back(e.field);
    return mine;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Code points in text (a continuation byte does not start one).
int countCharacters(const std::string& text, size_t from = 0, size_t to = std::string::npos)
{
    to = std::min(to, text.size());
    int n = 0;
    for (size_t i = from; i < to; ++i)
        n += isContinuation(static_cast<unsigned char>(text[i])) ? 0 : 1;
    return n;
}

// The byte count of the first n characters of text.
size_t prefixBytes(const std::string& text, int n)
{
    // Each round takes one lead byte and the continuation bytes after it, so the cut does not
    // split a character: for "aéb" and n = 2 the result is 3. A text with fewer than n characters
    // gives its whole size.
    size_t i = 0;
    while (i < text.size() && n > 0) {
        ++i;
        while (i < text.size() && isContinuation(static_cast<unsigned char>(text[i])))
            ++i;
        --n;
    }
    return i;
}

} // namespace

PlatTextField* PlatTextField::create(PlatWindow* window, const PlatTextFieldSetup& setup,
                                     PlatTextFieldListener* listener)
{
    if (window == nullptr || listener == nullptr)
        return nullptr;
    PlatTextField* field = new (std::nothrow) PlatTextField(window, setup, listener);
    if (field == nullptr)
        return nullptr;
    {
        OpenFields& o = openFieldList();
        std::lock_guard<std::mutex> guard(o.lock);
        o.list.push_back(OpenField{field, plat_ui_current()});
    }
    // The field is in the list before its view is made, so the factory can already find it through
    // openFields. The lock is released by then, since openFields takes the same non-recursive
    // mutex.
    const PlatTextFieldViewFactory factory = g_viewFactory.load(std::memory_order_acquire);
    if (factory != nullptr && window->isNative())
        field->view_ = factory(*field);
    return field;
}

void plat_textfield_set_native_view(PlatTextFieldViewFactory factory)
{
    g_viewFactory.store(factory, std::memory_order_release);
}

void PlatTextField::changed()
{
    if (view_ != nullptr)
        view_->onFieldChanged();
}

PlatTextField::PlatTextField(PlatWindow* window, const PlatTextFieldSetup& setup, PlatTextFieldListener* listener)
    : window_(window), listener_(listener), setup_(setup), text_(setup.text)
{
    // Shown with its text all selected, and holding the keyboard focus: the window no longer gets the keys.
    anchor_ = 0;
    caret_ = static_cast<int>(text_.size());
    focused_ = true;
    window_->killFocus();
}

PlatTextField::~PlatTextField()
{
    delete view_;
    {
        OpenFields& o = openFieldList();
        std::lock_guard<std::mutex> guard(o.lock);
        std::erase_if(o.list, [this](const OpenField& e) { return e.field == this; });
        if (o.list.empty())
            std::vector<OpenField>().swap(o.list);
    }
    // After loseFocus focused_ is already false, so a field closed from that listener call leaves
    // the focus where it went. One closed on Return while focused hands it back to the window.
    if (focused_)
        window_->setFocus();
}

std::vector<PlatTextField*> PlatTextField::openFields()
{
    return fieldsOfThisUi();
}

PlatTextField* PlatTextField::focusedField()
{
    const std::vector<PlatTextField*> fields = fieldsOfThisUi();
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        if ((*it)->focused_)
            return *it;
    return nullptr;
}

std::string PlatTextField::getSelectedText() const
{
    return text_.substr(static_cast<size_t>(getSelectionStart()),
                        static_cast<size_t>(getSelectionEnd() - getSelectionStart()));
}

bool PlatTextField::setText(const char* utf8)
{
    text_ = utf8 != nullptr ? utf8 : "";
    setTexts_.push_back(text_);
    anchor_ = caret_ = static_cast<int>(text_.size());
    changed();
    return true;
}

bool PlatTextField::sendKey(int key, bool down, unsigned modifiers)
{
    // Recorded before the key is handled, because the field may be gone once handleKey returns.
    sentKeys_.push_back(PlatSentKey{key, down, modifiers});
    if (!down) {
        switch (key) {
        case kPlatKeyReturn: case kPlatKeyTab: case kPlatKeyEscape: case kPlatKeyBackspace: case kPlatKeyDelete:
        case kPlatKeyLeft: case kPlatKeyRight: case kPlatKeyUp: case kPlatKeyDown: case kPlatKeyHome:
        case kPlatKeyEnd: case kPlatKeyPageUp: case kPlatKeyPageDown: case kPlatKeyClear:
            return true;
        default:
            return false;
        }
    }
    // A key sent to the field is handled whether or not the field holds the focus.
    return handleKey(key, modifiers);
}

int PlatTextField::type(const std::string& utf8)
{
    if (!focused_)
        return 0;
    const int selected = countCharacters(text_, static_cast<size_t>(getSelectionStart()),
                                         static_cast<size_t>(getSelectionEnd()));
    // The selection is about to be replaced, so its characters do not count against the limit.
    // With maxTyped 5 and a text of 4 characters, 2 of them selected, 2 are kept and room is 3.
    // setText may have put in more than maxTyped, hence the floor of 0.
    const int kept = countCharacters(text_) - selected;
    const int room = std::max(0, setup_.maxTyped - kept);
    const int wanted = countCharacters(utf8);
    const int taken = std::min(room, wanted);
    // With nothing taken the selection stays as it is, instead of being replaced by an empty text.
    if (taken == 0)
        return 0;
    replaceSelection(utf8.substr(0, prefixBytes(utf8, taken)));
    return taken;
}

bool PlatTextField::pressKey(int key, unsigned modifiers)
{
    if (!focused_)
        return false;
    return handleKey(key, modifiers);
}

void PlatTextField::loseFocus()
{
    if (!focused_)
        return;
    // Cleared before the listener is called, so a second loseFocus made from there returns at once
    // and editing does not end twice.
    focused_ = false;
    changed();
    // The last thing done here: the listener may destroy the field.
    listener_->onTextFieldEnd(*this, false);
}

bool PlatTextField::handleKey(int key, unsigned modifiers)
{
    const bool shift = (modifiers & kPlatModShift) != 0;
    switch (key) {
    case kPlatKeyReturn:
        // The last thing done here: the listener may destroy the field.
        listener_->onTextFieldEnd(*this, true);
        return true;
    case kPlatKeyTab:
        return listener_->onTextFieldTab(*this, shift);
    case kPlatKeyEscape:
        // A one-line entry has no use for Escape; editing goes on.
        return true;
    case kPlatKeyBackspace:
        deleteAround(false);
        return true;
    case kPlatKeyDelete:
        deleteAround(true);
        return true;
    case kPlatKeyLeft: {
        // Without Shift, a selection collapses to its left end instead of the caret moving by one
        // character.
        if (!shift && anchor_ != caret_) {
            moveCaret(getSelectionStart(), false);
            return true;
        }
        int to = caret_;
        // The step back happens inside the condition, so the loop moves at least one byte unless
        // the caret is at 0, and it stops on the byte that starts the character.
        while (to > 0 && isContinuation(static_cast<unsigned char>(text_[static_cast<size_t>(--to)]))) {
        }
        moveCaret(to, shift);
        return true;
    }
    case kPlatKeyRight: {
        if (!shift && anchor_ != caret_) {
            moveCaret(getSelectionEnd(), false);
            return true;
        }
        const int size = static_cast<int>(text_.size());
        int to = caret_;
        if (to < size)
            ++to;
        while (to < size && isContinuation(static_cast<unsigned char>(text_[static_cast<size_t>(to)])))
            ++to;
        moveCaret(to, shift);
        return true;
    }
    case kPlatKeyHome:
    case kPlatKeyUp:
    case kPlatKeyPageUp:
        moveCaret(0, shift);
        return true;
    case kPlatKeyEnd:
    case kPlatKeyDown:
    case kPlatKeyPageDown:
        moveCaret(static_cast<int>(text_.size()), shift);
        return true;
    default:
        return false;
    }
}

void PlatTextField::replaceSelection(const std::string& utf8)
{
    const size_t start = static_cast<size_t>(getSelectionStart());
    text_.replace(start, static_cast<size_t>(getSelectionEnd()) - start, utf8);
    anchor_ = caret_ = static_cast<int>(start + utf8.size());
    changed();
}

void PlatTextField::moveCaret(int to, bool extend)
{
    caret_ = std::clamp(to, 0, static_cast<int>(text_.size()));
    if (!extend)
        anchor_ = caret_;
    changed();
}

void PlatTextField::deleteAround(bool forward)
{
    if (anchor_ == caret_) {
        // No selection: select the one character before (after) the caret.
        const int size = static_cast<int>(text_.size());
        int other = caret_;
        if (forward) {
            if (other < size)
                ++other;
            while (other < size && isContinuation(static_cast<unsigned char>(text_[static_cast<size_t>(other)])))
                ++other;
        } else {
            while (other > 0 && isContinuation(static_cast<unsigned char>(text_[static_cast<size_t>(--other)]))) {
            }
        }
        // Only anchor_ moves, which turns the character into a selection for replaceSelection to
        // remove. With "aé" and the caret at 3, Backspace steps over 2 to 1, and bytes 1 and 2 go.
        // At the edge of the text other equals caret_ and nothing is removed.
        anchor_ = other;
    }
    replaceSelection(std::string());
}
