# cmake -DBUILD=FOLDER -DPREFIX=FOLDER -P install_tree.cmake: what
# `cmake --install` puts under PREFIX, from nothing, for the tests of the
# installed files.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
