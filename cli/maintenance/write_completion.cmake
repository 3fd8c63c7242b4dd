# Writes the completion script of one shell as the built tool prints it.
#   cmake -DPROGRAM=<vorn> -DSHELL=<bash|zsh|fish> -DOUTPUT=<file> -P write_completion.cmake
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${PROGRAM}" completion "${SHELL}" OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.tmp")
    message(FATAL_ERROR "${PROGRAM} completion ${SHELL} failed: ${status}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
