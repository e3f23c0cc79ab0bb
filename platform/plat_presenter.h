// The slot in which a headless service keeps the presenter that answers its requests (a test's script, or a
// native back end's), and the scope that installs one for a while. Any thread may install or fetch.
#pragma once

#include <mutex>

template <class Presenter>
class PlatPresenterSlot {
public:
    // The installed presenter, else fallback.
    Presenter* get(Presenter* fallback)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return installed_ != nullptr ? installed_ : fallback;
    }
    // Null puts the fallback back.
    void set(Presenter* presenter)
    {
        std::lock_guard<std::mutex> guard(lock_);
        installed_ = presenter;
    }

private:
    std::mutex lock_;
    Presenter* installed_ = nullptr;
};

// Installs a presenter for the life of the object (through install) and restores the default when it goes.
template <class Presenter, void (*install)(Presenter*)>
class PlatPresenterScope {
public:
    explicit PlatPresenterScope(Presenter* presenter) { install(presenter); }
    ~PlatPresenterScope() { install(nullptr); }
    PlatPresenterScope(const PlatPresenterScope&) = delete;
    PlatPresenterScope& operator=(const PlatPresenterScope&) = delete;
};
