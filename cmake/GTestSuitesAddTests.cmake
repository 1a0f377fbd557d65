# Run by CTest before the tests (cmake/GTestSuites.cmake): lists a test
# program's cases and writes one entry per suite, or per case where asked.

function(quillmast_quoted out)
  set(quoted "")
  foreach(arg IN LISTS ARGN)
    string(APPEND quoted " [==[${arg}]==]")
  endforeach()
  set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

# Cases of <output> (a --gtest_list_tests listing) as "<suite>.<case>".
# Parameter values follow a "  #" and may hold any byte, so they go first.
function(quillmast_listed_cases out output)
  string(REGEX REPLACE "  +#[^\n]*" "" output "${output}")
  string(REGEX REPLACE "[][;\\]" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(cases "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  +([^ ]+)$")
      list(APPEND cases "${suite}.${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${cases}" PARENT_SCOPE)
endfunction()

# Appends to <out> one entry: its process, time limit, skip pattern and
# the caller's properties (arg_* of quillmast_list_gtest_suites).
function(quillmast_entry out name filter cost skipped)
  set(xml "")
  if(arg_XML_DIR)
    # Two programs may hold suites of one name: the report names its program.
    get_filename_component(program "${arg_EXECUTABLE}" NAME)
    string(REPLACE "/" "_" xml_name "${program}-${name}")
    set(xml " [==[--gtest_output=xml:${arg_XML_DIR}/${xml_name}.xml]==]")
  endif()
  string(CONCAT text "add_test([==[${name}]==] [==[${arg_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==]${xml})\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${arg_WORKING_DIR}]==]"
    " TIMEOUT ${arg_TIMEOUT} SKIP_REGULAR_EXPRESSION [==[${skipped}]==]")
  if(cost GREATER 0)
    string(APPEND text " COST ${cost}")
  endif()
  string(APPEND text "${properties})\n")
  set(${out} "${${out}}${text}" PARENT_SCOPE)
endfunction()

function(quillmast_list_gtest_suites)
  # Lists arrive as one argument each and split here.
  cmake_parse_arguments(arg ""
    "EXECUTABLE;WORKING_DIR;FILTER;PER_CASE;SPLIT_SECONDS;TIMEOUT;XML_DIR;CTEST_FILE" "PROPERTIES;SUITE_SECONDS" ${ARGN})
  set(filter "")
  if(arg_FILTER)
    set(filter "--gtest_filter=${arg_FILTER}")
  endif()
  execute_process(COMMAND "${arg_EXECUTABLE}" --gtest_list_tests ${filter}
    WORKING_DIRECTORY "${arg_WORKING_DIR}" TIMEOUT 60
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${arg_EXECUTABLE} --gtest_list_tests ${filter} failed (${result}):\n${output}${errors}")
  endif()
  quillmast_listed_cases(cases "${output}")

  set(suites "")
  foreach(case IN LISTS cases)
    string(REGEX REPLACE "\\.[^.]*$" "" suite "${case}")
    list(APPEND suites "${suite}")
    list(APPEND "cases_of_${suite}" "${case}")
  endforeach()
  list(REMOVE_DUPLICATES suites)

  quillmast_quoted(properties ${arg_PROPERTIES})
  set(script "")
  foreach(suite IN LISTS suites)
    list(LENGTH "cases_of_${suite}" count)
    set(seconds 0)
    foreach(entry IN LISTS arg_SUITE_SECONDS)
      if(entry MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
        set(seconds ${CMAKE_MATCH_2})
      endif()
    endforeach()
    if(arg_PER_CASE OR seconds GREATER arg_SPLIT_SECONDS)
      math(EXPR cost "(${seconds} + ${count} - 1) / ${count}")
      foreach(case IN LISTS "cases_of_${suite}")
        quillmast_entry(script "${case}" "${case}" ${cost} "\\[  SKIPPED \\]")
      endforeach()
    else()
      # Skipped only when every case skipped: a failure beside a skip fails.
      if(count EQUAL 1)
        set(skipped "\\[  SKIPPED \\] 1 test, listed below")
      else()
        set(skipped "\\[  SKIPPED \\] ${count} tests, listed below")
      endif()
      quillmast_entry(script "${suite}" "${suite}.*" ${seconds} "${skipped}")
    endif()
  endforeach()
  file(WRITE "${arg_CTEST_FILE}" "${script}")
endfunction()
