# Cross build for 64-bit ARM with Debian's aarch64-linux-gnu compilers and
# the :arm64 development packages, run under qemu-aarch64.
set(MOS_CROSS_PROCESSOR aarch64)
set(MOS_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/qemu_cross.cmake)
# The static library of the :arm64 package, for the static link.
set(PNG_LIBRARY_RELEASE /usr/lib/aarch64-linux-gnu/libpng16.a)
