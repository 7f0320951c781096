# The Debian package: `cmake --workflow --preset package` builds the programs
# with Debian's hardening and makes build/package/mossel_VERSION_ARCH.deb
# from what `cmake --install` puts in place, under /usr.

# What Debian asks for beside the programs, in every install: the licence as
# a machine-readable copyright file (its notice and text taken from LICENSE)
# and the changelog, compressed, in the documents' folder.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" notice "${licence}")
set(holders ${CMAKE_MATCH_1})
string(REGEX REPLACE ".*\n(Permission )" "\\1" permission "${licence}")
string(STRIP "${permission}" permission)
string(REGEX REPLACE "\n\n" "\n.\n" permission "${permission}")
string(REGEX REPLACE "\n" "\n " permission "${permission}")
file(WRITE ${PROJECT_BINARY_DIR}/package/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: mossel\n"
  "Comment: The MIT licence (Expat), as in the file LICENSE of the sources.\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holders}\n"
  "License: Expat\n"
  " ${permission}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
# Whoever distributes the package names themselves here: it is the
# package's Maintainer and the signature of the changelog's entries. The
# project has no mail address of its own.
set(MOS_PACKAGE_MAINTAINER "The mossel developers <mossel@mossel.invalid>" CACHE STRING
  "The package's maintainer, as Name <address>")
configure_file(${PROJECT_SOURCE_DIR}/docs/changelog ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND ${MOS_GZIP} -9n -c ${PROJECT_BINARY_DIR}/package/changelog > ${PROJECT_BINARY_DIR}/package/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/package/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mossel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MOS_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scene compiler and sphere-tracing viewer in 160 x 100, 16 colours")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "mossel compiles a small text scene description (spheres, boxes, union,\n"
    "intersection, repetition, materials, a camera) into a compact compiled\n"
    "scene file; mosview draws it by sphere tracing into a 160 x 100 picture\n"
    "of 16 colours made of half-block cells, in the terminal, in a window, or\n"
    "into a PNG or GIF file. moscheck checks a description as mossel reads it;\n"
    "mosdec turns a compiled file back into the description that compiles to\n"
    "its very bytes.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The programs stripped as Debian strips them, before they are packed.
set(CPACK_MOS_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip_programs.cmake)
# The libraries the programs link to, found by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2 is loaded only when a window is asked for, so no link names it.
if(MOS_HAVE_SDL)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
endif()
include(CPack)
