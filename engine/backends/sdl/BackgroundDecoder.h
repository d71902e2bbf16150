// Image files decoded on a few threads of their own, so that the pictures of a scene being built
// decode while the frames go on. A picture is posted by its path and taken by the loop: when its
// decode is done, or at once, waiting for it (a picture no thread has started yet is decoded by the
// caller there and then, rather than behind the others). Decoding is decodeImage's, within its budget.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

class BackgroundDecoder {
public:
    // Up to `threads` threads (SDL's, whose per-thread state SDL frees when they end); none where
    // threads cannot be started (then take() decodes).
    explicit BackgroundDecoder(int threads);
    // Waits for the decodes under way; the others are dropped.
    ~BackgroundDecoder();
    BackgroundDecoder(const BackgroundDecoder&) = delete;
    BackgroundDecoder& operator=(const BackgroundDecoder&) = delete;

    struct Job;
    // Starts decoding the file (RGB rows for a picture without transparency when `rgbIfOpaque`; a JPEG
    // at half size when `jpegAtHalf`, see decodeImage).
    std::shared_ptr<Job> post(const std::string& path, bool rgbIfOpaque, bool jpegAtHalf = false);
    // Whether the job's decode has ended, well or not.
    bool done(const Job& job) const;
    // The decoded surface, the caller's to free, or nullptr with `why`; waits for it if need be.
    // Each job is taken once.
    SDL_Surface* take(Job& job, std::string& why);

private:
    static int run(void* decoder);
    void work();
    // Decodes a job that was queued (the lock is not held).
    static void decode(Job& job);

    mutable std::mutex mutex_;
    std::condition_variable queued_, finished_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<SDL_Thread*> threads_;
    bool stopping_ = false;
};

}  // namespace eng
