# The Debian package of Cairnholt, built by scripts/package (cpack -G DEB in a Release build).
# Its dependencies are the distribution's shared libraries the programs link, as dpkg-shlibdeps
# finds them; raylib is linked statically, so it is not among them.
set(CPACK_PACKAGE_NAME cairnholt)
set(CPACK_PACKAGE_VENDOR "the Cairnholt authors")
# The version is the one of the latest entry of the change log (read by the top CMakeLists.txt), so
# the package and the programs' --version cannot disagree.
set(CPACK_PACKAGE_VERSION ${CAIRNHOLT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small 2D dungeon explorer built from random rooms")
set(CPACK_PACKAGE_DESCRIPTION
  "Every start builds a new dungeon: a grid of rooms with a start room on its\n\
border, a random walk that carves the doors between rooms, and an end room\n\
where the walk stops. Each room is a tile map chosen by its kind and its\n\
doors, and every tile is composed from random cells of sprite sheets.\n\
The package holds the game (cairnholt), its fixed-catalogue variant\n\
(cairnholt-fixed) and, for people who write rooms, the room-data checker\n\
cairnholt-check and cairnholt-tiled, which imports rooms from the Tiled map\n\
editor and exports them to it.")
# The package's Maintainer field: CAIRNHOLT_MAINTAINER (cmake/install.cmake; packaging/README.md).
set(CPACK_PACKAGE_CONTACT "${CAIRNHOLT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CAIRNHOLT_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian's section "games" wants its programs in /usr/games, off root's PATH; ours are in /usr/bin
# beside the tools, so the package goes where Debian puts other programs.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens libGL.so.1 at run time (dpkg-shlibdeps cannot see that); libgl1 brings a GLX driver.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
# The checker labels its pictures with this font's glyphs, and draws them unlabelled without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
