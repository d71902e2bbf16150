// What the benchmarks measure beside Google Benchmark's own columns: the wall and CPU time of the
// same work, and the peak resident memory of one stretch of it (a lap, a board) rather than of the
// whole process so far.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

// Wall and CPU time (the whole process's: the game and any threads it runs) over the stretches
// between start() and stop().
class WorkClock {
public:
    void start() {
        wallStart_ = std::chrono::steady_clock::now();
        cpuStart_ = cpuSeconds();
    }
    void stop() {
        wall_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
        cpu_ += cpuSeconds() - cpuStart_;
    }
    // Both per unit of the work timed, as the counters "<unit>_wall_us" and "<unit>_cpu_us".
    void report(benchmark::State& state, const std::string& unit, double units) const {
        state.counters[unit + "_wall_us"] = wall_ / units * 1e6;
        state.counters[unit + "_cpu_us"] = cpu_ / units * 1e6;
    }

private:
    static double cpuSeconds() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    std::chrono::steady_clock::time_point wallStart_;
    double cpuStart_ = 0, wall_ = 0, cpu_ = 0;
};

// The process's peak resident memory (the kernel's high-water mark), in megabytes.
inline double peakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// Lowers the high-water mark to the memory resident now, so that the next peakResidentMegabytes()
// is the peak of what runs in between; false where the kernel does not allow it.
inline bool resetPeakResident() {
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs) return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}
