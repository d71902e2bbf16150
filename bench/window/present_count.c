/* Counts a window's presents for the window benchmarks, preloaded into the program measured. Both ways a
 * program can present through SDL are wrapped: SDL_RenderPresent (SDL's renderer) and SDL_GL_SwapWindow
 * (our own OpenGL path). It also counts the frames the loop runs, presented or not (an unchanged frame
 * is not presented): the loop drains SDL's event queue once a frame, so each SDL_PollEvent call that
 * finds the queue empty is one frame. The present count, the monotonic time of the first present in
 * nanoseconds and the frame count are kept in the file named by PRESENT_COUNT_FILE (three 64-bit
 * numbers, mapped shared), so the measuring script can read them while the program runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static volatile uint64_t* counter;

static int mapped(void) {
    if (!counter) {
        const char* path = getenv("PRESENT_COUNT_FILE");
        int fd = path ? open(path, O_RDWR | O_CREAT, 0644) : -1;
        if (fd < 0 || ftruncate(fd, 24) != 0) return 0;
        void* map = mmap(NULL, 24, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) return 0;
        counter = map;
    }
    return 1;
}

static void count(void) {
    if (!mapped()) return;
    if (counter[0]++ == 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        counter[1] = (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
    }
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
    if (!got && mapped()) counter[2]++;
    return got;
}
