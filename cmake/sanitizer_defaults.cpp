// AddressSanitizer's built-in options for every executable of a sanitized
// build, so a test behaves the same under ctest, run by hand or in a debugger.
// Options given in ASAN_OPTIONS are read after these and win. A target adds
// options of its own through VIEWER_ASAN_EXTRA_OPTIONS (":name=value...").
//
// intercept_tls_get_addr=0: the runtime of g++ 12 takes a dynamic TLS block
// that happens to start 16 bytes into a page for a header of a glibc older
// than 2.25 and reads the two words before it as that block's address and
// length. On this glibc no such header exists, so LeakSanitizer's exit scan
// then walks a garbage range and its tracer dies with signal 11 after every
// test has passed (seen on the GL tests, whose Mesa libraries use dynamic TLS;
// whether the block lands there depends on the heap's layout, so any change of
// environment or threads moves it). Without the interceptor LeakSanitizer
// still scans every thread's stack, static TLS and the heap; nothing that was
// reported before goes unreported.
#ifndef VIEWER_ASAN_EXTRA_OPTIONS
#define VIEWER_ASAN_EXTRA_OPTIONS ""
#endif

extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0" VIEWER_ASAN_EXTRA_OPTIONS; }
