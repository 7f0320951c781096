# Cross build for IBM Z (s390x, big-endian) with Debian's s390x-linux-gnu
# compilers, run under qemu-s390x. The host's long double is binary128, so
# the viewer draws with the software extended type.
set(MOS_CROSS_PROCESSOR s390x)
set(MOS_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/qemu_cross.cmake)
# libpng, zlib and GoogleTest come unpacked from their :s390x packages by
# cmake/s390x_libraries.sh, and are looked for there before the host's.
get_filename_component(MOS_S390X_LIBRARIES ${CMAKE_CURRENT_LIST_DIR}/../build/s390x-libraries ABSOLUTE)
if(NOT EXISTS ${MOS_S390X_LIBRARIES}/usr/lib/s390x-linux-gnu/libpng16.a)
  message(FATAL_ERROR "The s390x build links the libraries that cmake/s390x_libraries.sh unpacks "
                      "into ${MOS_S390X_LIBRARIES}: run it first")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${MOS_S390X_LIBRARIES})
set(PNG_LIBRARY_RELEASE ${MOS_S390X_LIBRARIES}/usr/lib/s390x-linux-gnu/libpng16.a)
