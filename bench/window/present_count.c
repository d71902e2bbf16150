/* Counts a window's presents for the window benchmarks, preloaded into the program measured. Both ways a
 * program can present through SDL are wrapped: SDL_RenderPresent (SDL's renderer) and SDL_GL_SwapWindow
 * (our own OpenGL path). The count and the monotonic time of the first present, in nanoseconds, are
 * kept in the file named by PRESENT_COUNT_FILE (two 64-bit numbers, mapped shared), so the measuring
 * script can read them while the program runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static volatile uint64_t* counter;

static void count(void) {
    if (!counter) {
        const char* path = getenv("PRESENT_COUNT_FILE");
        int fd = path ? open(path, O_RDWR | O_CREAT, 0644) : -1;
        if (fd < 0 || ftruncate(fd, 16) != 0) return;
        void* map = mmap(NULL, 16, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) return;
        counter = map;
    }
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
