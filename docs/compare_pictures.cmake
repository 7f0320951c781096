cmake_minimum_required(VERSION 3.25)

# Compares the pictures the build drew (DRAWN) with the committed ones
# (COMMITTED), both holding the pictures NAMES; with REFRESH, copies the
# drawn ones over the committed instead. A picture not drawn (a GIF
# without giflib) is passed over. Every picture that the PAGES show from
# docs/ must be one of NAMES.
set(stale)
foreach(name ${NAMES})
  set(drawn ${DRAWN}/${name})
  set(committed ${COMMITTED}/${name})
  if(NOT EXISTS ${drawn})
    message(STATUS "not drawn in this build: docs/${name}")
    continue()
  endif()
  if(REFRESH)
    file(COPY_FILE ${drawn} ${committed} ONLY_IF_DIFFERENT)
    continue()
  endif()
  if(NOT EXISTS ${committed})
    list(APPEND stale "docs/${name} (not committed)")
    continue()
  endif()
  file(SHA256 ${drawn} drawn_hash)
  file(SHA256 ${committed} committed_hash)
  if(NOT drawn_hash STREQUAL committed_hash)
    list(APPEND stale "docs/${name}")
  endif()
endforeach()

foreach(page ${PAGES})
  file(READ ${page} text)
  get_filename_component(page_dir ${page} DIRECTORY)
  # Link targets only: a bracket in a list element would hide the semicolons.
  string(REGEX MATCHALL "\\(([^][() \n]+\\.(png|gif))\\)" links "${text}")
  foreach(link ${links})
    string(REGEX REPLACE "^\\((.*)\\)$" "\\1" target "${link}")
    get_filename_component(target ${page_dir}/${target} ABSOLUTE)
    file(RELATIVE_PATH name ${COMMITTED} ${target})
    if(name MATCHES "^\\.\\./")
      continue()  # not under docs/: no picture of the build's
    endif()
    if(NOT name IN_LIST NAMES)
      get_filename_component(page_name ${page} NAME)
      list(APPEND stale "${page_name} shows ${name}, which the build does not draw (docs/CMakeLists.txt)")
    endif()
  endforeach()
endforeach()

if(stale)
  list(JOIN stale "\n  " lines)
  message(FATAL_ERROR "These pictures differ from what the build draws now:\n  ${lines}\n"
    "Refresh them with: cmake --build --preset release --target refresh_docs_pictures")
endif()
