# One CTest entry per test suite of a GoogleTest executable, rather than one per case.
#
#   zorvik_discover_suites(<target> [TIMEOUT <seconds>] [ENVIRONMENT <NAME=value>...])
#
# Each entry runs the executable with --gtest_filter=<suite>.*, so every case still runs
# and a failing one is named in the entry's output ("[  FAILED  ] Suite.Case"). A case
# as its own process paid the sanitizers' start-up (and the program's own) once per
# case, which cost more than most cases do. The cases are listed after each build, as
# gtest_discover_tests does; a suite's entry is called "<suite>.*".
#
# TIMEOUT is for the whole suite; a suite with a case that hangs still fails in time.
# The suites listed in cmake/SuiteCosts.cmake get their COST, so that they start first.

if(CMAKE_SCRIPT_MODE_FILE)
  # Run after the build: list the cases and write the CTest script.
  execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
                  TIMEOUT 60 OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${output}")
  endif()
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" output "${output}")
  include("${CMAKE_CURRENT_LIST_DIR}/SuiteCosts.cmake")
  set(script "")
  foreach(line IN LISTS output)
    # Suites are the lines that do not start with spaces: "Suite." or, for typed and
    # parameterised suites, "Prefix/Suite/0.  # TypeParam = ...". Others are gtest_main's.
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_/]*\\.( *#.*)?$")
      continue()
    endif()
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    set(cost 0)
    foreach(entry IN LISTS ZORVIK_SUITE_COSTS)
      if(entry MATCHES "^(.*) ([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
        set(cost ${CMAKE_MATCH_2})
      endif()
    endforeach()
    string(APPEND script
           "add_test([==[${suite}.*]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([==[${suite}.*]==] PROPERTIES TIMEOUT ${TIMEOUT}"
           " COST ${cost} ENVIRONMENT [==[${ENVIRONMENT}]==] WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==])\n")
  endforeach()
  file(WRITE "${CTEST_FILE}" "${script}")
  return()
endif()

function(zorvik_discover_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  string(REPLACE ";" "\\;" environment "${ARG_ENVIRONMENT}")
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -D "EXECUTABLE=$<TARGET_FILE:${target}>"
                             -D "CTEST_FILE=${tests_file}" -D "TIMEOUT=${ARG_TIMEOUT}"
                             -D "ENVIRONMENT=${environment}" -D "WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
                             -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
                     BYPRODUCTS ${tests_file} VERBATIM)
  # Until the first build the entry says the executable is missing.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(WRITE "${include_file}"
       "if(EXISTS \"${tests_file}\")\n"
       "  include(\"${tests_file}\")\n"
       "else()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
