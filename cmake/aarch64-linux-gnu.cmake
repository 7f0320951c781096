# Cross build for 64-bit ARM with Debian's aarch64-linux-gnu compilers and
# the :arm64 development packages; the programs and tests run under
# qemu-aarch64. They are linked statically: under user-mode qemu a
# dynamically linked program that starts a thread can hang in
# pthread_create.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
find_program(MOS_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MOS_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
# The static libraries of the :arm64 packages, for that static link.
set(ZLIB_USE_STATIC_LIBS ON)
set(PNG_LIBRARY_RELEASE /usr/lib/aarch64-linux-gnu/libpng16.a)
