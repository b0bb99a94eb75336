# Installs Cairnholt the way Linux desktop programs are installed: the programs in
# libexec/cairnholt, the data in share/cairnholt/assets/mapData, a launcher per program in bin that
# runs it from the data folder, menu entries and icons, and the licence. The launchers find the
# programs and the data relative to their own location, so the tree works under any prefix and any
# DESTDIR. Included at the end of the top-level CMakeLists.txt.
include(GNUInstallDirs)

set(CAIRNHOLT_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/cairnholt)
set(CAIRNHOLT_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/cairnholt)
foreach(dir IN ITEMS CMAKE_INSTALL_BINDIR CAIRNHOLT_INSTALL_LIBEXECDIR CAIRNHOLT_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} (${${dir}}) must be relative to the prefix: the launchers find "
      "the programs and the data relative to their own location")
  endif()
endforeach()
# Any root will do: only the way from the launchers' folder to the others matters.
file(RELATIVE_PATH CAIRNHOLT_BIN_TO_LIBEXEC /root/${CMAKE_INSTALL_BINDIR}
  /root/${CAIRNHOLT_INSTALL_LIBEXECDIR})
file(RELATIVE_PATH CAIRNHOLT_BIN_TO_DATA /root/${CMAKE_INSTALL_BINDIR}
  /root/${CAIRNHOLT_INSTALL_DATADIR})

set(CAIRNHOLT_LAUNCHER_DIR ${CMAKE_BINARY_DIR}/launchers)

# cairnholt_install_program(<target> <launcher> [PATH_OPTIONS ...] [VALUE_OPTIONS ...]
#                           [SUBCOMMANDS ...] [NO_PATH_ARGUMENTS])
# Installs the target's program and writes its launcher. The option lists tell the launcher which
# arguments are paths to make absolute (see packaging/launcher.in); NO_PATH_ARGUMENTS passes every
# argument unchanged.
function(cairnholt_install_program target launcher)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NO_PATH_ARGUMENTS" "" "PATH_OPTIONS;VALUE_OPTIONS;SUBCOMMANDS")
  install(TARGETS ${target} RUNTIME DESTINATION ${CAIRNHOLT_INSTALL_LIBEXECDIR})
  set(LAUNCHER ${launcher})
  set(PROGRAM ${target})
  set(BIN_TO_PROGRAM ${CAIRNHOLT_BIN_TO_LIBEXEC}/$<TARGET_FILE_NAME:${target}>)
  set(BIN_TO_DATA ${CAIRNHOLT_BIN_TO_DATA})
  list(JOIN arg_PATH_OPTIONS " " PATH_OPTIONS)
  list(JOIN arg_VALUE_OPTIONS " " VALUE_OPTIONS)
  list(JOIN arg_SUBCOMMANDS " " SUBCOMMANDS)
  if(arg_NO_PATH_ARGUMENTS)
    set(REWRITE_PATHS no)
  else()
    set(REWRITE_PATHS yes)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/launcher.in ${CAIRNHOLT_LAUNCHER_DIR}/${launcher}.in
    @ONLY)
  file(GENERATE OUTPUT ${CAIRNHOLT_LAUNCHER_DIR}/${launcher} INPUT ${CAIRNHOLT_LAUNCHER_DIR}/${launcher}.in
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  install(PROGRAMS ${CAIRNHOLT_LAUNCHER_DIR}/${launcher} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# The games' paths are their recordings; the tools take paths among their arguments.
cairnholt_install_program(cairnholt cairnholt PATH_OPTIONS --record --replay VALUE_OPTIONS --seed)
cairnholt_install_program(cairnholt_fixed cairnholt-fixed PATH_OPTIONS --record --replay VALUE_OPTIONS --seed)
cairnholt_install_program(cairnholt_check cairnholt-check
  PATH_OPTIONS --render --new-room --like --coverage
  VALUE_OPTIONS --seed --sample --format --doors)
# The Tiled tool, where this build has it: looked for once the whole project is read, so that the
# place of this file's include among the project's targets does not matter.
function(cairnholt_install_tiled_tool)
  if(TARGET cairnholt_tiled)
    cairnholt_install_program(cairnholt_tiled cairnholt-tiled
      PATH_OPTIONS --out --sheets --config
      VALUE_OPTIONS --kind --weight
      SUBCOMMANDS import export)
    cairnholt_install_gzipped(man/cairnholt-tiled.1 ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()
cmake_language(DEFER CALL cairnholt_install_tiled_tool)

# Tiled keeps an author's open files in a session file beside the project; it is not data.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/mapData DESTINATION ${CAIRNHOLT_INSTALL_DATADIR}/assets
  PATTERN cairnholt.tiled-project EXCLUDE PATTERN *.tiled-session EXCLUDE)

# --- Tiled: the room format extension, and the data's project with its commands on the launchers ---
# The project names the extensions folder as ../../tiled/extensions, in the repository and here.
install(FILES ${PROJECT_SOURCE_DIR}/tiled/extensions/cairnholt-room.js
  DESTINATION ${CAIRNHOLT_INSTALL_DATADIR}/tiled/extensions)
set(CAIRNHOLT_TILED_PROJECT ${PROJECT_SOURCE_DIR}/assets/mapData/cairnholt.tiled-project)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CAIRNHOLT_TILED_PROJECT})
file(READ ${CAIRNHOLT_TILED_PROJECT} tiledProject)
file(RELATIVE_PATH CAIRNHOLT_PROJECT_TO_BIN /root/${CAIRNHOLT_INSTALL_DATADIR}/assets/mapData
  /root/${CMAKE_INSTALL_BINDIR})
string(JSON commandCount LENGTH "${tiledProject}" commands)
math(EXPR lastCommand "${commandCount} - 1")
foreach(index RANGE ${lastCommand})
  # In the repository a command runs "scripts/tiledCommand TOOL ARGUMENTS...", which builds the
  # tools first; installed, it runs the launcher cairnholt-TOOL with the same arguments.
  string(JSON arguments GET "${tiledProject}" commands ${index} arguments)
  if(NOT arguments MATCHES "^%projectpath/\\.\\./\\.\\./scripts/tiledCommand ([a-z]+)(.*)$")
    message(FATAL_ERROR "the Tiled project's command \"${arguments}\" does not run scripts/tiledCommand")
  endif()
  string(JSON tiledProject SET "${tiledProject}" commands ${index} arguments
    "\"%projectpath/${CAIRNHOLT_PROJECT_TO_BIN}/cairnholt-${CMAKE_MATCH_1}${CMAKE_MATCH_2}\"")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/packaging/cairnholt.tiled-project "${tiledProject}\n")
install(FILES ${CMAKE_BINARY_DIR}/packaging/cairnholt.tiled-project
  DESTINATION ${CAIRNHOLT_INSTALL_DATADIR}/assets/mapData)

# --- Menu entries, icons, licence, manuals ---
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cairnholt.desktop
  ${PROJECT_SOURCE_DIR}/packaging/cairnholt-fixed.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# cairnholt_install_gzipped(<file in packaging/> <destination>): installs the file compressed at
# gzip's highest level, without a name or a time stamp, as Debian wants change logs and manuals.
function(cairnholt_install_gzipped file destination)
  get_filename_component(name ${file} NAME)
  set(packed ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
  execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/${file} OUTPUT_FILE ${packed}
    COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${file})
  install(FILES ${packed} DESTINATION ${destination})
endfunction()
cairnholt_install_gzipped(changelog ${CMAKE_INSTALL_DOCDIR})
cairnholt_install_gzipped(man/cairnholt.6 ${CMAKE_INSTALL_MANDIR}/man6)
cairnholt_install_gzipped(man/cairnholt-fixed.6 ${CMAKE_INSTALL_MANDIR}/man6)
cairnholt_install_gzipped(man/cairnholt-check.1 ${CMAKE_INSTALL_MANDIR}/man1)

# --- AppStream metadata, for software centres ---
# Where the project is published: the metadata's homepage and screenshot, and the package's.
set(CAIRNHOLT_HOMEPAGE "https://github.com/cairnholt/cairnholt" CACHE STRING "The project's home page")
set(CAIRNHOLT_SCREENSHOT_URL "https://raw.githubusercontent.com/cairnholt/cairnholt/main/docs/screenshot.png"
  CACHE STRING "Where software centres fetch docs/screenshot.png from")
# The release is the change log's latest entry: its version, and the date of its trailer line
# (" -- NAME <MAIL>  Thu, 31 Dec 2026 12:00:00 +0000") as YYYY-MM-DD.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog CAIRNHOLT_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
if(NOT CAIRNHOLT_CHANGELOG_TRAILER MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the first entry's trailer line gives no date of the form "
    "'Thu, 31 Dec 2026 12:00:00 +0000'")
endif()
set(CAIRNHOLT_RELEASE_DAY ${CMAKE_MATCH_1})
set(CAIRNHOLT_RELEASE_YEAR ${CMAKE_MATCH_3})
set(CAIRNHOLT_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND CAIRNHOLT_MONTHS "${CMAKE_MATCH_2}" CAIRNHOLT_RELEASE_MONTH)
if(CAIRNHOLT_RELEASE_MONTH LESS 0)
  message(FATAL_ERROR "packaging/changelog: '${CMAKE_MATCH_2}' is no month")
endif()
math(EXPR CAIRNHOLT_RELEASE_MONTH "${CAIRNHOLT_RELEASE_MONTH} + 1")
foreach(part IN ITEMS CAIRNHOLT_RELEASE_MONTH CAIRNHOLT_RELEASE_DAY)
  if(${part} LESS 10)
    # "4" and "04" both become "04" (a pattern that may match nothing is refused by CMake).
    string(REGEX REPLACE "^0?([0-9])$" "0\\1" ${part} "${${part}}")
  endif()
endforeach()
set(CAIRNHOLT_RELEASE_DATE ${CAIRNHOLT_RELEASE_YEAR}-${CAIRNHOLT_RELEASE_MONTH}-${CAIRNHOLT_RELEASE_DAY})
set(CAIRNHOLT_METAINFO io.github.cairnholt.Cairnholt.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${CAIRNHOLT_METAINFO}.in ${CMAKE_BINARY_DIR}/packaging/${CAIRNHOLT_METAINFO}
  @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${CAIRNHOLT_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The package's maintainer: the one who signed the change log's latest entry, unless a publisher
# names themselves (packaging/README.md).
string(REGEX MATCH "^ -- ([^<]*<[^>]*>)" CAIRNHOLT_CHANGELOG_SIGNER "${CAIRNHOLT_CHANGELOG_TRAILER}")
set(CAIRNHOLT_MAINTAINER "${CMAKE_MATCH_1}" CACHE STRING
  "The Debian package's maintainer, NAME <ADDRESS> (default: the signer of packaging/changelog's latest entry)")
include(${PROJECT_SOURCE_DIR}/packaging/cpack.cmake)
