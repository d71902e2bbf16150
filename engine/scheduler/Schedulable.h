// What the scheduler knows of the owners of its callbacks (nodes): whether they run, that is, are
// part of the running scene. Only running owners are called back.
#pragma once

namespace eng {

class Schedulable {
public:
    bool isRunning() const { return running_; }

protected:
    Schedulable() = default;
    ~Schedulable() = default;
    bool running_ = false;
};

}  // namespace eng
