// The decode threads and their queue.
#include "engine/backends/sdl/BackgroundDecoder.h"

#include <algorithm>
#include <utility>

#include "engine/backends/sdl/ImageDecode.h"

namespace eng {

struct BackgroundDecoder::Job {
    enum class State { Queued, Running, Done } state = State::Queued;
    std::string path;
    bool rgbIfOpaque = false;
    bool jpegAtHalf = false;
    SDL_Surface* surface = nullptr;
    std::string why;
    ~Job() {
        if (surface) SDL_FreeSurface(surface);
    }
};

BackgroundDecoder::BackgroundDecoder(int threads) {
    for (int i = 0; i < threads; ++i) {
        SDL_Thread* thread = SDL_CreateThread(&BackgroundDecoder::run, "decode", this);
        if (!thread) break;  // fewer threads, or none: take() decodes what none has started
        threads_.push_back(thread);
    }
}

int BackgroundDecoder::run(void* decoder) {
    static_cast<BackgroundDecoder*>(decoder)->work();
    return 0;
}

BackgroundDecoder::~BackgroundDecoder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    for (SDL_Thread* t : threads_) SDL_WaitThread(t, nullptr);
}

std::shared_ptr<BackgroundDecoder::Job> BackgroundDecoder::post(const std::string& path, bool rgbIfOpaque,
                                                                bool jpegAtHalf) {
    auto job = std::make_shared<Job>();
    job->path = path;
    job->rgbIfOpaque = rgbIfOpaque;
    job->jpegAtHalf = jpegAtHalf;
    if (threads_.empty()) return job;  // decoded when taken
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(job);
    }
    queued_.notify_one();
    return job;
}

bool BackgroundDecoder::done(const Job& job) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return job.state == Job::State::Done;
}

SDL_Surface* BackgroundDecoder::take(Job& job, std::string& why) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (job.state == Job::State::Queued) {
        // Not started: decoded here at once.
        std::erase_if(queue_, [&](const std::shared_ptr<Job>& queued) { return queued.get() == &job; });
        job.state = Job::State::Running;
        lock.unlock();
        decode(job);
        lock.lock();
        job.state = Job::State::Done;
    }
    finished_.wait(lock, [&] { return job.state == Job::State::Done; });
    why = job.why;
    return std::exchange(job.surface, nullptr);
}

void BackgroundDecoder::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const std::shared_ptr<Job> job = queue_.front();
        queue_.pop_front();
        job->state = Job::State::Running;
        lock.unlock();
        decode(*job);
        lock.lock();
        job->state = Job::State::Done;
        finished_.notify_all();
    }
}

void BackgroundDecoder::decode(Job& job) {
    job.surface = decodeImage(job.path, 0, job.why, job.rgbIfOpaque, job.jpegAtHalf);
}

}  // namespace eng
