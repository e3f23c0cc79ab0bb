// The reference-counted base of every toolkit object that several owners share (views, containers, the frame,
// draw contexts, bitmaps, the platform frame, drag containers), and the small holder that keeps one reference.
//
// Whoever constructs an object holds its first reference; a holder that keeps a pointer calls remember and calls
// forget when it lets go; the forget that brings the count to 0 deletes the object. Counts change atomically, so
// references may be taken and dropped on any thread; the object dies on the thread whose forget reached 0.
#pragma once

#include <atomic>
#include <cstdint>

namespace Vesto {

class CBaseObject;

// Named messages between objects; a message is identified by the address of its text, not by its characters.
class IMessageResponder {
public:
    virtual int notify(CBaseObject* sender, const char* message) = 0;

protected:
    ~IMessageResponder() = default;
};

class CBaseObject : public IMessageResponder {
public:
    CBaseObject() = default;
    // A copy is a new object with a reference of its own.
    CBaseObject(const CBaseObject&) {}
    CBaseObject& operator=(const CBaseObject&) { return *this; }

    // [any thread] No message is understood here: 0.
    int notify(CBaseObject* sender, const char* message) override;
    virtual ~CBaseObject() = default;
    // [any thread] Drops one reference and deletes the object when that was the last; returns the count left. A forget
    // with no reference left (the count would go below zero) deletes nothing a second time and returns 0.
    virtual int forget();
    // [any thread] Adds one reference.
    virtual void remember();

    int getNbReference() const { return referenceCount.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> referenceCount{1};
};

// Holds one reference to a toolkit object and forgets it when it goes.
template <class T>
class CRef {
public:
    CRef() = default;
    // Takes a reference of its own (remember).
    explicit CRef(T* object) : object_(object)
    {
        if (object_ != nullptr)
            object_->remember();
    }
    // Takes over the caller's reference (no remember), as for a newly constructed object.
    static CRef adopt(T* object)
    {
        CRef ref;
        ref.object_ = object;
        return ref;
    }
    CRef(const CRef& other) : CRef(other.object_) {}
    CRef(CRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    CRef& operator=(CRef other) noexcept
    {
        T* old = object_;
        object_ = other.object_;
        other.object_ = old;
        return *this;
    }
    ~CRef()
    {
        if (object_ != nullptr)
            object_->forget();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

} // namespace Vesto
