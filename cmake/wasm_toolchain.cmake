# The WebAssembly build: emscripten's own toolchain file, found beside the
# emcc on PATH (or under $EMSCRIPTEN), with what its link step needs here.
if(DEFINED ENV{EMSCRIPTEN} AND EXISTS "$ENV{EMSCRIPTEN}/cmake/Modules/Platform/Emscripten.cmake")
  set(MOS_EMSCRIPTEN_ROOT "$ENV{EMSCRIPTEN}")
else()
  find_program(MOS_EMCC emcc)
  if(NOT MOS_EMCC)
    message(FATAL_ERROR "The wasm preset needs emscripten's emcc on PATH (Debian: apt-get install emscripten)")
  endif()
  # emcc may be a link to a wrapper in emscripten's own folder (Debian) or
  # the script there itself (emsdk).
  file(REAL_PATH "${MOS_EMCC}" MOS_EMCC_REAL)
  get_filename_component(MOS_EMSCRIPTEN_ROOT "${MOS_EMCC_REAL}" DIRECTORY)
endif()

# The test programs run under node. The compiler recurses once per nesting
# level, 10000 levels deep, on V8's own stack, which takes about 120 bytes
# a level: node's default of 984 KB holds about 8000.
find_program(MOS_NODE NAMES node nodejs)
if(MOS_NODE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${MOS_NODE};--stack-size=4000" CACHE STRING "How the programs are run")
endif()
include("${MOS_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

# Debian's emcc optimises JavaScript with node modules it keeps in
# /usr/share/nodejs, which a node from elsewhere does not search.
if(EXISTS /usr/share/nodejs/acorn)
  set(MOS_NODE_PATH "/usr/share/nodejs")
  if(DEFINED ENV{NODE_PATH} AND NOT "$ENV{NODE_PATH}" STREQUAL "")
    string(APPEND MOS_NODE_PATH ":$ENV{NODE_PATH}")
  endif()
  set(ENV{NODE_PATH} "${MOS_NODE_PATH}")
  set(CMAKE_C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${MOS_NODE_PATH}")
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${MOS_NODE_PATH}")
endif()

# The compiler's fatal ends unwind as C++ exceptions, which emscripten
# leaves out unless asked. What only the programs run under node link with,
# they take on their own targets (mos_node_program in CMakeLists.txt).
set(CMAKE_C_FLAGS_INIT "-fexceptions")
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
