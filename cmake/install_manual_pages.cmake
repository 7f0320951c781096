# Included by the install rule of the manual pages, at install time, with
# MOS_MAN_PAGES (the pages' sources), MOS_DOCDIR and MOS_MANDIR (the folders
# as configured: under the prefix, or absolute), MOS_VERSION, MOS_STAGE (a
# folder of the build) and MOS_GZIP. Each page gets the version and the
# documents' folder under the prefix it is installed to (@VERSION@,
# @DOCDIR@), and is compressed as Debian keeps manual pages.
foreach(folder DOCDIR MANDIR)
  if(IS_ABSOLUTE "${MOS_${folder}}")
    set(${folder} "${MOS_${folder}}")
  else()
    set(${folder} "${CMAKE_INSTALL_PREFIX}/${MOS_${folder}}")
  endif()
endforeach()
file(MAKE_DIRECTORY ${MOS_STAGE})
set(compressed)
foreach(page ${MOS_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  file(READ ${page} text)
  # Install scripts read "@NAME@" in their own text as a variable: [@] keeps
  # it a name.
  string(REGEX REPLACE "[@]DOCDIR[@]" "${DOCDIR}" text "${text}")
  string(REGEX REPLACE "[@]VERSION[@]" "${MOS_VERSION}" text "${text}")
  if(text MATCHES "[@][A-Z_]+[@]")
    message(FATAL_ERROR "${page}: ${CMAKE_MATCH_0} is not a name the install fills in")
  endif()
  file(WRITE ${MOS_STAGE}/${name} "${text}")
  execute_process(COMMAND ${MOS_GZIP} -9nf ${MOS_STAGE}/${name} COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND compressed ${MOS_STAGE}/${name}.gz)
endforeach()
file(INSTALL DESTINATION ${MANDIR}/man1 TYPE FILE FILES ${compressed})
