/*
 * Edits text inside a borrowed buffer of fixed capacity; replaceAll() works on a copy that may
 * grow and stores it through set(), which does the cutting.
 */
#include "core/CStringSink.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/CoreStrings.h"

namespace Core {

void CStringSink::set(const char* text)
{
    if (buffer_ == nullptr || capacity_ <= 0)
        return;
    const size_t room = size_t(capacity_) - 1;
    // strncpy copies at most room bytes and fills the rest of them with zero bytes.
    std::strncpy(buffer_, text != nullptr ? text : "", room);
    // strncpy writes no terminator when text fills the room.
    buffer_[room] = '\0';
}

int CStringSink::compare(const char* text) const
{
    // With no byte to compare, any text counts as equal.
    if (capacity_ <= 1)
        return 0;
    return std::strncmp(buffer_, text, size_t(capacity_) - 1);
}

void CStringSink::copyTo(char* out) const
{
    if (capacity_ <= 1)
        return;
    std::strncpy(out, buffer_, size_t(capacity_) - 1);
}

void CStringSink::toUpperCase()
{
    if (capacity_ <= 0)
        return;
    for (char* c = buffer_; *c != '\0'; ++c)
        *c = char(std::toupper(static_cast<unsigned char>(*c)));
}

void CStringSink::toLowerCase()
{
    if (capacity_ <= 0)
        return;
    for (char* c = buffer_; *c != '\0'; ++c)
        *c = char(std::tolower(static_cast<unsigned char>(*c)));
}

void CStringSink::replaceAll(const char* find, const char* replacement)
{
    if (capacity_ <= 0)
        return;
    // The replaced text may outgrow the buffer, so it is built in a string first.
    std::string text(buffer_);
    // The member of the same name hides the free function, hence the prefix.
    Core::replaceAll(text, find, replacement);
    set(text.c_str());
}

void CStringSink::shorten(int maxLength)
{
    if (capacity_ <= 0)
        return;
    shortenText(buffer_, maxLength);
}

} // namespace Core
