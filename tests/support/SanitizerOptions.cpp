// The AddressSanitizer options built into every program of the sanitized build (ASAN_OPTIONS in the
// environment still overrides them).
//
// intercept_tls_get_addr=0: this runtime (GCC 12's) records the dynamic thread-local block of each
// library loaded after start-up (Mesa's, loaded with a GL context) by guessing glibc's layout: a
// block starting 16 bytes past a 4096-byte boundary is taken to carry a header holding its bounds.
// Since glibc 2.25 blocks are plain heap chunks with no such header, so the guess reads the
// allocator's own chunk header as bounds, and the leak checker, scanning that range at exit, faults
// ("Tracer caught signal 11" after a "DTLS" entry at a small address). Where a block lands depends
// on every earlier allocation, so it came and went with the binary's layout and the path it ran in.
// On this glibc the guess never yields a true block (it records nothing or garbage), so leaving
// __tls_get_addr alone removes the fault and no range the leak checker really scanned.
#include <sanitizer/asan_interface.h>

extern "C" __attribute__((visibility("default"), used, no_sanitize("address", "undefined"))) const char*
__asan_default_options() {
    return "intercept_tls_get_addr=0";
}
