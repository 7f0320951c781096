# GoogleTest for the WebAssembly build, compiled here from its sources:
# the system's library is built for the host. Debian's googletest package
# keeps them in /usr/src/googletest.
find_path(MOS_GOOGLETEST_SOURCE NAMES googletest/CMakeLists.txt PATHS /usr/src/googletest
          NO_CMAKE_FIND_ROOT_PATH DOC "GoogleTest's sources, built for WebAssembly")
if(NOT MOS_GOOGLETEST_SOURCE)
  message(FATAL_ERROR "The wasm build needs GoogleTest's sources (Debian: apt-get install googletest), "
                      "or MOS_GOOGLETEST_SOURCE set to them")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${MOS_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# It names its library GTest::gtest_main itself, as the installed one does.
