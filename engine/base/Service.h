// The one live object of a service class (the director, the settings store, the audio players, the
// event log), reached through T::instance() while its owner keeps it. The owner is the engine object
// a host creates (runtime/Engine.h); a service asked for when none lives is a programming error and
// stops the program with a message naming the class.
#pragma once

#include <typeinfo>

namespace eng {

[[noreturn]] void noLiveService(const char* typeName);

template <class T>
class Service {
public:
    static T& instance() {
        if (!live_) noLiveService(typeid(T).name());
        return static_cast<T&>(*live_);
    }
    static bool hasInstance() { return live_ != nullptr; }

    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

protected:
    Service() { live_ = this; }
    ~Service() {
        if (live_ == this) live_ = nullptr;
    }

private:
    static inline Service* live_ = nullptr;
};

}  // namespace eng
