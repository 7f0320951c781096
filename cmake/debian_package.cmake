# `cpack -G DEB` in a build folder makes mossel_VERSION_ARCH.deb from what
# `cmake --install` puts in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mossel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "mossel maintainers <maintainers@users.noreply.c-seed-0342e63a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scene compiler and sphere-tracing viewer in 160 x 100, 16 colours")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "mossel compiles a small text scene description (spheres, boxes, union,\n"
    "intersection, repetition, materials, a camera) into a compact compiled\n"
    "scene file; mosview draws it by sphere tracing into a 160 x 100 picture\n"
    "of 16 colours made of half-block cells, in the terminal, in a window, or\n"
    "into a PNG or GIF file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link to, found by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2 is loaded only when a window is asked for, so no link names it.
if(MOS_HAVE_SDL)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
endif()
include(CPack)
