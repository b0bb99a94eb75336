# Sanitizer settings of the test runs in a sanitizer build: CTest includes the configured copy of
# this file before it starts any test, and every test and program inherits them. A leak, an invalid
# access or any undefined behaviour ends the process with an error. Settings already in the
# environment are kept, so a developer can override them for one run.
macro(cairnholtDefaultEnvironment name value)
  if(NOT DEFINED ENV{${name}})
    set(ENV{${name}} "${value}")
  endif()
endmacro()

cairnholtDefaultEnvironment(ASAN_OPTIONS
  "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1")
cairnholtDefaultEnvironment(LSAN_OPTIONS "suppressions=@CMAKE_SOURCE_DIR@/sanitize/lsan.supp:print_suppressions=0")
cairnholtDefaultEnvironment(UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1")
# Mesa's software renderer starts a rasteriser thread per processor, and more for shader
# compiles: some thirty threads that LeakSanitizer has to stop and scan at every exit, and whose
# teardown it has been seen to trip over ("Tracer caught signal 11"). Rendering on the calling
# thread changes no pixel.
cairnholtDefaultEnvironment(LP_NUM_THREADS "0")
