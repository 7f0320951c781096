# Build for 32-bit x86 with Debian's i686-linux-gnu compilers and the :i386
# development packages. An x86-64 kernel runs what it builds as it is, so
# this is no cross build: the programs run where they are built, the
# example scenes and the docs' pictures included. The viewer draws on the
# x87's long double; float and double go through SSE2 (the top-level
# CMakeLists.txt); size_t is 32 bits wide.
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# GCC 12 sees an overlapping copy in std::string's operator+ on 32-bit
# targets where there is none (the libstdc++ headers' -Wrestrict false
# positive, fixed in later releases).
set(CMAKE_CXX_FLAGS_INIT -Wno-restrict)
