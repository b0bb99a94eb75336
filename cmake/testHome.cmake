# The tests run with a home, XDG folders and a temporary folder of the suite's own under the build
# folder, so that what the programs they start keep (Tiled's settings, Mesa's shader cache, the
# temporary files of a test) never reaches the user's home. suite.home_recorded, before every test,
# and suite.home_unchanged, after the last, check that the user's home is left as it was found and
# that the suite's temporary folder is empty (tests/support/homeCheck.py).
set(CAIRNHOLT_SUITE_FOLDER ${CMAKE_BINARY_DIR}/testHome)
set(cairnholtHomeCheck ${CMAKE_SOURCE_DIR}/tests/support/homeCheck.py)
execute_process(COMMAND python3 ${cairnholtHomeCheck} environment ${CAIRNHOLT_SUITE_FOLDER}
  OUTPUT_VARIABLE CAIRNHOLT_TEST_ENVIRONMENT OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" environment "${CAIRNHOLT_TEST_ENVIRONMENT}")
set(CAIRNHOLT_TEST_ENVIRONMENT "${environment}" CACHE INTERNAL "the variables of the tests' own folders")

add_test(NAME suite.home_recorded COMMAND python3 ${cairnholtHomeCheck} record
  ${CMAKE_BINARY_DIR}/testHome.recorded.json ${CAIRNHOLT_SUITE_FOLDER})
add_test(NAME suite.home_unchanged COMMAND python3 ${cairnholtHomeCheck} compare
  ${CMAKE_BINARY_DIR}/testHome.recorded.json ${CAIRNHOLT_SUITE_FOLDER})
set_tests_properties(suite.home_recorded PROPERTIES FIXTURES_SETUP suiteHome)
set_tests_properties(suite.home_unchanged PROPERTIES FIXTURES_CLEANUP suiteHome)

# cairnholtKeepHome([KEEP_ENVIRONMENT test...]): every test of the calling folder so far runs inside
# the suite's record and check, and with the suite's folders but those named after KEEP_ENVIRONMENT
# (which need the user's own, and write nowhere but the project's cache).
function(cairnholtKeepHome)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" KEEP_ENVIRONMENT)
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests suite.home_recorded suite.home_unchanged)
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED suiteHome)
    if(NOT test IN_LIST arg_KEEP_ENVIRONMENT)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${CAIRNHOLT_TEST_ENVIRONMENT})
    endif()
  endforeach()
endfunction()
