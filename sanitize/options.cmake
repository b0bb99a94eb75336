# Sanitizer settings of the test runs in a sanitizer build: CTest includes the configured copy of
# this file before it starts any test, and every test and program inherits them. A leak, an invalid
# access or any undefined behaviour ends the process with an error. Settings already in the
# environment are kept, so a developer can override them for one run.
if(NOT DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1")
endif()
if(NOT DEFINED ENV{LSAN_OPTIONS})
  set(ENV{LSAN_OPTIONS} "suppressions=@CMAKE_SOURCE_DIR@/sanitize/lsan.supp:print_suppressions=0")
endif()
if(NOT DEFINED ENV{UBSAN_OPTIONS})
  set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")
endif()
# Mesa's software renderer starts a rasteriser thread per processor, and more for shader
# compiles: some thirty threads that LeakSanitizer has to stop and scan at every exit, and whose
# teardown it has been seen to trip over ("Tracer caught signal 11"). Rendering on the calling
# thread changes no pixel.
if(NOT DEFINED ENV{LP_NUM_THREADS})
  set(ENV{LP_NUM_THREADS} "0")
endif()
