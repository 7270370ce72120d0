# Converts one binary image to Intel HEX with objcopy (placed above 64 KiB, so
# that address records are needed), back with hex_to_bin and with objcopy,
# and fails unless both give the same bytes.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
string(REPEAT "Vexo firmware image 0123456789abcdef\n" 4000 _content)
file(WRITE "${WORK}/image.bin" "${_content}")
find_program(OBJCOPY objcopy REQUIRED)
execute_process(COMMAND ${OBJCOPY} -I binary -O ihex --change-addresses 0x1F000 "${WORK}/image.bin" "${WORK}/image.hex"
                RESULT_VARIABLE _to_hex)
execute_process(COMMAND ${OBJCOPY} -I ihex -O binary "${WORK}/image.hex" "${WORK}/objcopy.bin" RESULT_VARIABLE _objcopy)
execute_process(COMMAND "${TOOL}" "${WORK}/image.hex" "${WORK}/tool.bin" RESULT_VARIABLE _tool)
if(NOT _to_hex EQUAL 0 OR NOT _objcopy EQUAL 0 OR NOT _tool EQUAL 0)
  message(FATAL_ERROR "conversion failed: objcopy ${_to_hex}/${_objcopy}, hex_to_bin ${_tool}")
endif()
file(SHA256 "${WORK}/objcopy.bin" _expected)
file(SHA256 "${WORK}/tool.bin" _got)
file(SHA256 "${WORK}/image.bin" _original)
if(NOT _got STREQUAL _expected OR NOT _got STREQUAL _original)
  message(FATAL_ERROR "hex_to_bin wrote other bytes than objcopy")
endif()
execute_process(COMMAND "${TOOL}" "${WORK}/missing.hex" "${WORK}/none.bin" RESULT_VARIABLE _missing
                ERROR_QUIET)
if(NOT _missing EQUAL 1)
  message(FATAL_ERROR "a missing input gave exit code ${_missing}, not 1")
endif()
