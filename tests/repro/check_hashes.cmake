# Runs the corpus on LIBRARY with NaNs compared as values and fails unless
# every hash equals the one in REFERENCE.
execute_process(COMMAND ${CORPUS} ${LIBRARY} --values
  OUTPUT_VARIABLE got RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "corpus failed (${rc})")
endif()
file(READ ${REFERENCE} want)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "hashes differ from ${REFERENCE}:\n${got}")
endif()
message(STATUS "every hash equals ${REFERENCE}")
