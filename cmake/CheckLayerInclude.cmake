# Run by ctest: compiles a source holding one include line with the flags of a
# target (FLAGS, one per line) and checks that it compiles or that exactly
# that header is not found (EXPECT = compiles | fails).
string(MD5 name "${FLAGS}${INCLUDE}")
set(probe ${PROBE_DIR}/${name}.cpp)
file(WRITE ${probe} "#include ${INCLUDE}\n")
file(STRINGS ${FLAGS} flags)
list(FILTER flags EXCLUDE REGEX "^-[ID]$")
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fPIC -fsyntax-only ${flags} ${probe}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

string(REGEX REPLACE "^[<\"](.*)[>\"]$" "\\1" header "${INCLUDE}")
if(EXPECT STREQUAL "compiles" AND NOT result EQUAL 0)
  message(FATAL_ERROR "#include ${INCLUDE} should compile:\n${output}")
elseif(EXPECT STREQUAL "fails")
  if(result EQUAL 0)
    message(FATAL_ERROR "#include ${INCLUDE} compiled, but the layer must not reach it")
  endif()
  string(FIND "${output}" "'${header}' file not found" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "#include ${INCLUDE} failed for another reason than a missing header:\n${output}")
  endif()
endif()
