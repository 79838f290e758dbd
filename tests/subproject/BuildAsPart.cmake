# Configures the parent project in a folder of the build tree, builds its program and runs
# it. Arguments: -DSOURCE=<parent project> -DBINARY=<its build folder> -DGENERATOR=<...>
# and, when set, -DLAUNCHER=<compiler launcher>.
file(REMOVE_RECURSE ${BINARY})
set(launcher)
if(LAUNCHER)
  set(launcher -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Debug ${launcher}
                COMMAND_ERROR_IS_FATAL ANY)
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target parent_program --parallel ${cores}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${BINARY}/parent_program OUTPUT_VARIABLE output COMMAND_ERROR_IS_FATAL ANY)
if(NOT output STREQUAL "1/2\nhttp://svc.example:8080/v2/?method=search&search_id=a%7Eb%20c\n")
  message(FATAL_ERROR "the parent's program printed: ${output}")
endif()
