/*
 * Turns printf-style calls into modal platform boxes and their answers into plain results. Each
 * public function that takes a format expands its arguments with formatBounded, cuts the caption
 * with bounded and hands a request to plat_msgbox_show. The frame and owner variants share
 * showTyped, which picks icon, buttons and the accepted answer by type. The file confirmations go
 * through askAboutFile, which builds the question and then uses the frame variant. Nothing is kept
 * between calls; a request holds raw pointers into strings that must live until the box returns.
 */
#include "core/CoreMessageBox.h"

#include "core/CoreFiles.h"
#include "core/CorePath.h"
#include "platform/plat_msgbox.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace Core {
namespace {

// The longest prefix of text that fits maxBytes bytes and maxUnits UTF-16 units and ends on a whole character.
// A byte that does not start a well-formed sequence counts as one character of one unit.
std::string bounded(const char* text, size_t maxBytes, size_t maxUnits)
{
    std::string out;
    if (text == nullptr)
        return out;
    size_t units = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        size_t len = 1;
        if (*p >= 0xC2 && *p <= 0xDF)
            len = 2;
        else if (*p >= 0xE0 && *p <= 0xEF)
            len = 3;
        else if (*p >= 0xF0 && *p <= 0xF4)
            len = 4;
        // The terminating zero is no continuation byte, so this check stops at the end of the text
        // and never reads past it. A lead byte without its continuation bytes is kept as a single
        // byte.
        for (size_t i = 1; i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                len = 1;
                break;
            }
        }
        // Characters above U+FFFF take a surrogate pair in UTF-16. With maxUnits 3, two such
        // characters give only the first: 2 + 2 exceeds 3.
        size_t charUnits = len == 4 ? 2 : 1;
        if (out.size() + len > maxBytes || units + charUnits > maxUnits)
            break;
        out.append(reinterpret_cast<const char*>(p), len);
        units += charUnits;
        p += len;
    }
    return out;
}

// printf into a buffer of capacity bytes; a cut text ends on a whole character.
std::string formatBounded(size_t capacity, const char* format, va_list args)
{
    if (format == nullptr)
        return std::string();
    std::string buffer(capacity, '\0');
    int n = vsnprintf(buffer.data(), capacity, format, args);
    // Only a formatting error gives an empty text here; a text too long for the buffer returns its
    // full length and goes on, already cut to capacity - 1 bytes.
    if (n < 0)
        return std::string();
    buffer.resize(strlen(buffer.c_str()));
    return bounded(buffer.c_str(), capacity - 1, capacity);
}

// The request borrows the characters of caption and text, so both must stay unchanged until
// plat_msgbox_show returns.
int show(void* owner, const std::string& caption, const std::string& text, PlatMsgBoxIcon icon,
         PlatMsgBoxButtons buttons)
{
    PlatMsgBoxRequest request;
    request.owner = owner;
    request.caption = caption.c_str();
    request.text = text.c_str();
    request.icon = icon;
    request.buttons = buttons;
    return plat_msgbox_show(&request);
}

bool showTyped(void* owner, int type, const char* caption, const char* format, va_list args)
{
    // The three tables are indexed by type and must stay in step with MessageBoxType: type 1 takes
    // the warning icon with OK and Cancel, and is true only for the OK answer.
    static const PlatMsgBoxIcon kIcons[3] = {kPlatMsgBoxError, kPlatMsgBoxWarning, kPlatMsgBoxQuestion};
    static const PlatMsgBoxButtons kButtons[3] = {kPlatMsgBoxOk, kPlatMsgBoxOkCancel, kPlatMsgBoxYesNo};
    static const int kExpected[3] = {0, kPlatMsgBoxAnswerOk, kPlatMsgBoxAnswerYes};
    if (type < 0 || type > 2)
        return false;
    std::string text = formatBounded(kOwnedBoxTextCapacity, format, args);
    // A UTF-16 unit never needs more than three UTF-8 bytes, so three bytes for each unit let the
    // unit limit decide the cut: 254 units allow 762 bytes.
    int answer = show(owner, bounded(caption, kOwnedBoxCaptionUnits * 3, kOwnedBoxCaptionUnits), text,
                      kIcons[type], kButtons[type]);
    return type == 0 || answer == kExpected[type];
}

// Asks a Yes/No question about the file, naming it by its name without folder and extension; the whole path,
// when shown, is shown as the user knows it ('/' separators, none doubled).
bool askAboutFile(const char* path, bool showPath, WindowHandle frameWindow, const char* textWithPath,
                  const char* textWithoutPath, const char* caption)
{
    constexpr size_t kConfirmCapacity = 1279;
    if (path == nullptr)
        return false;
    char name[256];
    copyPathBaseName(path, name, sizeof(name));
    char text[kConfirmCapacity];
    // textWithPath must hold two %s, the name first and the path second; textWithoutPath holds
    // one.
    if (showPath)
        snprintf(text, sizeof(text), textWithPath, name, shownPath(path).c_str());
    else
        snprintf(text, sizeof(text), textWithoutPath, name);
    // The finished question goes through "%s", because a '%' in a file name would otherwise be
    // read as a format.
    return showFrameMessageBox(frameWindow, kMessageBoxYesNo, caption, "%s", text);
}

} // namespace

void showErrorBox(const char* caption, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatBounded(kErrorBoxTextCapacity, format, args);
    va_end(args);
    show(nullptr, bounded(caption, kCustomBoxCaptionUnits * 3, kCustomBoxCaptionUnits), text, kPlatMsgBoxError,
         kPlatMsgBoxOk);
}

bool askYesNo(const char* caption, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatBounded(kYesNoTextCapacity, format, args);
    va_end(args);
    return show(nullptr, bounded(caption, kCustomBoxCaptionUnits * 3, kCustomBoxCaptionUnits), text,
                kPlatMsgBoxQuestion, kPlatMsgBoxYesNo) == kPlatMsgBoxAnswerYes;
}

bool showFrameMessageBox(WindowHandle frameWindow, int type, const char* caption, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool result = showTyped(frameWindow, type, caption, format, args);
    va_end(args);
    return result;
}

bool showMessageBox(WindowHandle owner, int type, const char* caption, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool result = showTyped(owner, type, caption, format, args);
    va_end(args);
    return result;
}

int showCustomMessageBox(int flags, const char* captions, const char* caption, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatBounded(kCustomBoxTextCapacity, format, args);
    va_end(args);
    text = bounded(text.c_str(), text.size(), kCustomBoxShownUnits);

    // Up to three button captions, split at '|'; empty pieces are skipped.
    std::string list = bounded(captions, kCustomBoxButtonListCapacity - 1, kCustomBoxButtonListCapacity);
    std::string buttons[3];
    int count = 0;
    size_t start = 0;
    // An empty piece has end equal to start and takes no slot: "Keep||Drop" gives two buttons. At
    // the end of the list start becomes size + 1, which ends the loop; pieces after the third
    // button are ignored.
    while (count < 3 && start <= list.size()) {
        size_t end = list.find('|', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            buttons[count++] = bounded(list.substr(start, end - start).c_str(), list.size(), kCustomBoxButtonUnits);
        start = end + 1;
    }
    if (count == 0)
        return 0;

    PlatMsgBoxRequest request;
    std::string shownCaption = bounded(caption, kCustomBoxCaptionUnits * 3, kCustomBoxCaptionUnits);
    request.caption = shownCaption.c_str();
    request.text = text.c_str();
    if ((flags & (kCustomBoxWarningIcon | kCustomBoxWarningIcon2)) != 0)
        request.icon = kPlatMsgBoxWarning;
    else if ((flags & kCustomBoxErrorIcon) != 0)
        request.icon = kPlatMsgBoxError;
    request.buttons = count == 3 ? kPlatMsgBoxYesNoCancel : count == 2 ? kPlatMsgBoxYesNo : kPlatMsgBoxOk;
    for (int i = 0; i < count; ++i)
        request.buttonTexts[i] = buttons[i].c_str();
    request.systemModal = true;
    int answer = plat_msgbox_show(&request);
    // Yes and No are mapped to 1 and 0; any other answer, such as that of a single OK button or of
    // the third button, goes back as the platform's own number.
    if (answer == kPlatMsgBoxAnswerYes)
        return 1;
    if (answer == kPlatMsgBoxAnswerNo)
        return 0;
    return answer;
}

bool confirmDelete(const char* path, bool showPath, WindowHandle frameWindow)
{
    return askAboutFile(path, showPath, frameWindow, "Do you really want to delete \"%s\" ?\n(%s)",
                        "Do you really want to delete \"%s\" ?", "Warning!");
}

bool confirmOverwrite(const char* path, bool showPath, WindowHandle frameWindow)
{
    // Null is refused here, before fileExists gets it, and so never counts as a free name.
    if (path == nullptr)
        return false;
    if (!fileExists(path))
        return true;
    return askAboutFile(path, showPath, frameWindow, "File \"%s\" alread Exists, overwrite ?\n(%s)",
                        "Preset \"%s\" already exists, overwrite?", "Preset Exists");
}

} // namespace Core
