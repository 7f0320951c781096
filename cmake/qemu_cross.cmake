# A cross build with Debian's ${MOS_CROSS_TRIPLE} compilers, whose programs
# and tests run under qemu-${MOS_CROSS_PROCESSOR}; the toolchain file that
# includes this sets both. The programs are linked statically: under
# user-mode qemu a dynamically linked program that starts a thread can hang
# in pthread_create.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MOS_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${MOS_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MOS_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${MOS_CROSS_TRIPLE})
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
find_program(MOS_QEMU qemu-${MOS_CROSS_PROCESSOR} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MOS_QEMU} -L /usr/${MOS_CROSS_TRIPLE})
set(ZLIB_USE_STATIC_LIBS ON)
