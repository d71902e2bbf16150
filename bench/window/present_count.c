/* Counts a window's presents for the window benchmarks, preloaded into the program measured. Both ways a
 * program can present through SDL are wrapped: SDL_RenderPresent (SDL's renderer) and SDL_GL_SwapWindow
 * (our own OpenGL path). It also counts the frames the loop runs, presented or not (an unchanged frame
 * is not presented): the loop drains SDL's event queue once a frame, so each SDL_PollEvent call that
 * finds the queue empty is one frame. The present count, the monotonic time of the first present in
 * nanoseconds and the frame count are kept in the file named by PRESENT_COUNT_FILE (64-bit numbers,
 * mapped shared), so the measuring script can read them while the program runs. After them come the
 * longest pass of the loop (from one frame's end to the next's) from one second after the first
 * present on, in nanoseconds, and how many such passes took over 50 ms and over 33 ms: a stall the
 * player sees, such as a scene being built. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>

#define SLOTS 6
#include <unistd.h>

static volatile uint64_t* counter;

static int mapped(void) {
    if (!counter) {
        const char* path = getenv("PRESENT_COUNT_FILE");
        int fd = path ? open(path, O_RDWR | O_CREAT, 0644) : -1;
        if (fd < 0 || ftruncate(fd, SLOTS * 8) != 0) return 0;
        void* map = mmap(NULL, SLOTS * 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) return 0;
        counter = map;
    }
    return 1;
}

static uint64_t now_ns(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

static void count(void) {
    if (!mapped()) return;
    if (counter[0]++ == 0) counter[1] = now_ns();
}

/* One frame of the loop has ended: the pass since the last one is timed. */
static void frame_ended(void) {
    static uint64_t last;
    const uint64_t now = now_ns();
    counter[2]++;
    if (last && counter[1] && now > counter[1] + 1000000000u) {
        const uint64_t pass = now - last;
        if (pass > counter[3]) counter[3] = pass;
        if (pass > 50000000u) counter[4]++;
        if (pass > 33000000u) counter[5]++;
    }
    last = now;
}

void SDL_RenderPresent(void* renderer) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    count();
    real(renderer);
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    count();
    real(window);
}

int SDL_PollEvent(void* event) {
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_PollEvent");
    int got = real(event);
    if (!got && mapped()) frame_ended();
    return got;
}
