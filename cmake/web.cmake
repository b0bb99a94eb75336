# The web build (emscripten's toolchain, CMake preset "web"): both games as static pages, each in a
# folder of its own under the build folder with our index.html, its .js, .wasm and the .data that
# holds the files it reads. Included by CMakeLists.txt before the libraries are defined.

# nlohmann's CMake package adds /usr/include to the include path, where the host's C library would
# shadow emscripten's: its headers are reached through a folder that holds nothing else.
find_path(CAIRNHOLT_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(nlohmannOnly ${CMAKE_BINARY_DIR}/nlohmannOnly)
file(MAKE_DIRECTORY ${nlohmannOnly})
file(CREATE_LINK ${CAIRNHOLT_NLOHMANN_INCLUDE}/nlohmann ${nlohmannOnly}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${nlohmannOnly})
# WebGL comes with emscripten's own GL library, linked by default.
add_library(OpenGL::GL INTERFACE IMPORTED)

# Exceptions are off by default in emscripten; the loaders report a bad file by catching one.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# emscripten's JavaScript optimiser needs Debian's node modules (acorn) at link time.
set(nodeModules /usr/share/nodejs:/usr/lib/nodejs)
if(DEFINED ENV{NODE_PATH} AND NOT "$ENV{NODE_PATH}" STREQUAL "")
  string(APPEND nodeModules ":$ENV{NODE_PATH}")
endif()
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${nodeModules}")

# The stack option has its newer name from emscripten 3.1.25 on, where the default also shrank from
# 5 MiB to 64 KiB; the games keep the 5 MiB they are tested with.
if(EMSCRIPTEN_VERSION VERSION_LESS 3.1.25)
  set(stackOption -sTOTAL_STACK=5MB)
else()
  set(stackOption -sSTACK_SIZE=5MB)
endif()

# cairnholtWebPage(<target> <title> <icon> <data folder>...): puts the target's page, titled <title>,
# into <build>/<target>/ with the PNG <icon> as its favicon, and the named folders or files of
# assets/mapData preloaded at the same paths, relative to the page's working directory as the games
# expect them.
function(cairnholtWebPage target title icon)
  set(pageDir ${CMAKE_BINARY_DIR}/${target})
  set(preloads)
  set(dataFiles)
  foreach(dataPath IN LISTS ARGN)
    # CMake drops an option word it has seen already; SHELL: keeps each pair whole.
    list(APPEND preloads "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/${dataPath}@/${dataPath}")
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dataPath})
      file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dataPath}/*)
      list(APPEND dataFiles ${files})
    else()
      list(APPEND dataFiles ${CMAKE_SOURCE_DIR}/${dataPath})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${pageDir})
  # The page's full screen button calls the game's own toggle, as F11 does. (Its wheel events,
  # touches, buttons and Stop recording reach the game through functions the game exports itself,
  # in webLoop.)
  target_link_options(${target} PRIVATE ${preloads} ${stackOption} -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=0
                      -sEXPORTED_FUNCTIONS=_main,_ToggleFullscreen)
  # A data file edited in the tree is in the next .data.
  if(dataFiles)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dataFiles})
  endif()
  set(CAIRNHOLT_PAGE_PROGRAM ${target})
  set(CAIRNHOLT_PAGE_TITLE ${title})
  configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${pageDir}/index.html @ONLY)
  configure_file(${icon} ${pageDir}/favicon.png COPYONLY)
endfunction()

# The served root: a page that links both games, each with a picture of it (the README's own), and
# the favicon of the first.
function(cairnholtWebIndex)
  configure_file(${CMAKE_SOURCE_DIR}/web/games.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
  configure_file(${CMAKE_SOURCE_DIR}/docs/screenshot.png ${CMAKE_BINARY_DIR}/cairnholt.png COPYONLY)
  configure_file(${CMAKE_SOURCE_DIR}/docs/fixed.png ${CMAKE_BINARY_DIR}/cairnholt_fixed.png COPYONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/icons/hicolor/32x32/apps/cairnholt.png
                 ${CMAKE_BINARY_DIR}/favicon.png COPYONLY)
endfunction()
