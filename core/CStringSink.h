// A bounded text holder over a byte buffer it does not own, and a variant that carries its own buffer.
#pragma once

namespace Core {

// Holds a terminated text of at most capacity - 1 bytes in a buffer owned by whoever built the sink. Whatever
// text it is given, the stored text is cut to fit and stays terminated inside the buffer. A sink has no lock:
// its owner decides which threads read and write it.
class CStringSink {
public:
    // Stores buffer and capacity (bytes, terminator included); the buffer's contents are not touched.
    CStringSink(char* buffer, int capacity) : buffer_(buffer), capacity_(capacity) {}

    // Stores text, cut to at most capacity - 1 bytes; the rest of the buffer is filled with zero bytes.
    virtual void set(const char* text);
    // The stored, terminated text.
    virtual char* get() const { return buffer_; }

    // Compares the stored text with text over at most capacity - 1 bytes, as strncmp does with the stored text
    // first: 0 when equal within that many bytes. A longer text therefore equals its stored, cut form.
    int compare(const char* text) const;
    // Writes exactly capacity - 1 bytes to out: the text, then zero bytes. A text that fills all capacity - 1
    // bytes is written without a terminator; out must hold capacity bytes to be terminated by the caller.
    void copyTo(char* out) const;

    // ASCII case conversion of the stored text, in place.
    void toUpperCase();
    void toLowerCase();
    // Core::replaceAll on the stored text; the result is stored as set() stores a text (cut to fit).
    void replaceAll(const char* find, const char* replacement);
    // The shortening walk of Core::shortenText (space and lower-case vowels) on the stored text.
    void shorten(int maxLength);

    int capacity() const { return capacity_; }

protected:
    char* buffer_;
    int capacity_;
};

// A sink over its own buffer of N bytes, empty when built. Copies copy the text, never the buffer pointer.
template <int N>
class CFixedStringSink : public CStringSink {
    static_assert(N > 0, "a sink needs room for its terminator");

public:
    CFixedStringSink() : CStringSink(storage_, N) { storage_[0] = '\0'; }
    explicit CFixedStringSink(const char* text) : CFixedStringSink() { set(text); }
    CFixedStringSink(const CFixedStringSink& other) : CFixedStringSink() { copyFrom(other); }
    CFixedStringSink& operator=(const CFixedStringSink& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

private:
    void copyFrom(const CFixedStringSink& other)
    {
        for (int i = 0; i < N; ++i)
            storage_[i] = other.storage_[i];
    }

    char storage_[N];
};

} // namespace Core
