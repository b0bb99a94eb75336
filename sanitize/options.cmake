# Sanitizer settings of the test runs in a sanitizer build: CTest includes the configured copy of
# this file before it starts any test, and every test and program inherits the settings written in
# sanitize/settings. Settings already in the environment are kept, so a developer can override
# them for one run.
file(STRINGS "@CMAKE_SOURCE_DIR@/sanitize/settings" cairnholtSettings REGEX "^[A-Z_]+=")
foreach(setting IN LISTS cairnholtSettings)
  string(FIND "${setting}" "=" equals)
  string(SUBSTRING "${setting}" 0 ${equals} name)
  math(EXPR valueStart "${equals} + 1")
  string(SUBSTRING "${setting}" ${valueStart} -1 value)
  string(REPLACE "{root}" "@CMAKE_SOURCE_DIR@" value "${value}")
  if(NOT DEFINED ENV{${name}})
    set(ENV{${name}} "${value}")
  endif()
endforeach()
