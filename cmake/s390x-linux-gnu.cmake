# Cross build for IBM Z (s390x, big-endian) with Debian's s390x-linux-gnu
# compilers; the programs and tests run under qemu-s390x. They are linked
# statically, as for aarch64: under user-mode qemu a dynamically linked
# program that starts a thread can hang in pthread_create. The host's
# long double is binary128, so the viewer draws with the software
# extended type.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
find_program(MOS_QEMU_S390X qemu-s390x REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MOS_QEMU_S390X} -L /usr/s390x-linux-gnu)
# libpng, zlib and GoogleTest come unpacked from their :s390x packages by
# cmake/s390x_libraries.sh, and are looked for there before the host's.
get_filename_component(MOS_S390X_LIBRARIES ${CMAKE_CURRENT_LIST_DIR}/../build/s390x-libraries ABSOLUTE)
if(NOT EXISTS ${MOS_S390X_LIBRARIES}/usr/lib/s390x-linux-gnu/libpng16.a)
  message(FATAL_ERROR "The s390x build links the libraries that cmake/s390x_libraries.sh unpacks "
                      "into ${MOS_S390X_LIBRARIES}: run it first")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${MOS_S390X_LIBRARIES})
set(ZLIB_USE_STATIC_LIBS ON)
set(PNG_LIBRARY_RELEASE ${MOS_S390X_LIBRARIES}/usr/lib/s390x-linux-gnu/libpng16.a)
