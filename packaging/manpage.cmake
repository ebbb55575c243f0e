# Writes the manual page of the program PROGRAM from its --man output into OUTPUT (gzip-compressed).
execute_process(COMMAND "${PROGRAM}" --man OUTPUT_FILE "${OUTPUT_ROFF}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --man failed: ${status}")
endif()
execute_process(COMMAND gzip -9nf "${OUTPUT_ROFF}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed: ${status}")
endif()
