# CTest entries for the suites of a GoogleTest executable, rather than one per case.
#
#   zorvik_discover_suites(<target> [TIMEOUT <seconds>] [ENVIRONMENT <NAME=value>...])
#
# A suite listed in cmake/SuiteCosts.cmake (the long ones) has an entry of its own, with
# its COST, so that it starts first. The others share entries, up to
# ZORVIK_SUITES_PER_ENTRY of them in the order the executable lists them: a process
# under the sanitizers pays about half a second to start and end (the loader, the shadow
# memory, the leak check), more than most suites take. An entry runs the executable with
# --gtest_filter naming its suites ("A.*:B.*"), which is also its name, so every case
# still runs and a failing one is named in the entry's output ("[  FAILED  ] A.Case").
# The cases are listed after each build, as gtest_discover_tests does.
#
# TIMEOUT is for the whole entry; one with a case that hangs still fails in time.
#
# The entries run at a lower priority (nice 10) than the window tests, which take turns
# on one lock and so form the longest chain of the run: on a machine of few cores the
# suites beside them use what the chain leaves rather than slowing every link of it.

set(ZORVIK_SUITES_PER_ENTRY 10)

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
  # Writes one entry running the given filter.
  set(launcher "")
  if(NICE)
    set(launcher "[==[${NICE}]==] -n 10 ")
  endif()
  macro(_zorvik_suites_entry filter cost)
    string(APPEND script
           "add_test([==[${filter}]==] ${launcher}[==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
           "set_tests_properties([==[${filter}]==] PROPERTIES TIMEOUT ${TIMEOUT}"
           " COST ${cost} ENVIRONMENT [==[${ENVIRONMENT}]==] WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==])\n")
  endmacro()
  set(shared "")
  set(shared_count 0)
  foreach(line IN LISTS output)
    # Suites are the lines that do not start with spaces: "Suite." or, for typed and
    # parameterised suites, "Prefix/Suite/0.  # TypeParam = ...". Others are gtest_main's.
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_/]*\\.( *#.*)?$")
      continue()
    endif()
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    set(cost "")
    foreach(entry IN LISTS ZORVIK_SUITE_COSTS)
      if(entry MATCHES "^(.*) ([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
        set(cost ${CMAKE_MATCH_2})
      endif()
    endforeach()
    if(NOT cost STREQUAL "")
      _zorvik_suites_entry("${suite}.*" ${cost})
      continue()
    endif()
    if(shared_count EQUAL 0)
      set(shared "${suite}.*")
    else()
      string(APPEND shared ":${suite}.*")
    endif()
    math(EXPR shared_count "${shared_count} + 1")
    if(shared_count EQUAL ZORVIK_SUITES_PER_ENTRY)
      _zorvik_suites_entry("${shared}" 0)
      set(shared_count 0)
    endif()
  endforeach()
  if(shared_count GREATER 0)
    _zorvik_suites_entry("${shared}" 0)
  endif()
  file(WRITE "${CTEST_FILE}" "${script}")
  return()
endif()

find_program(ZORVIK_NICE nice)

function(zorvik_discover_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  string(REPLACE ";" "\\;" environment "${ARG_ENVIRONMENT}")
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -D "EXECUTABLE=$<TARGET_FILE:${target}>"
                             -D "CTEST_FILE=${tests_file}" -D "TIMEOUT=${ARG_TIMEOUT}" -D "NICE=${ZORVIK_NICE}"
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
