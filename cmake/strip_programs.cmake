# Run by CPack on the staged install before it is packed: every program
# stripped of its symbols, and of the compilers' notes (.comment, .note), as
# Debian's packages are.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*)
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_MOS_STRIP} --remove-section=.comment --remove-section=.note ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
