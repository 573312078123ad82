# One static library per source folder. Sources are picked up by glob so that
# adding a class means adding its files; CONFIGURE_DEPENDS re-globs on build.
#
#   zorvik_library(<target> <folder> [DEPS <targets>...] [PRIVATE_DEPS <targets>...]
#                  [PRIVATE_HEADERS <header prefixes>...] [BACKENDS <sub-folders>...]
#                  [EXCLUDE <regex>])
#
# DEPS are the layers below (and what their public headers need): whoever links this
# library links them too. PRIVATE_DEPS are used by this library's sources only (the
# host's third-party libraries), so no layer above can reach them. PRIVATE_HEADERS
# names their headers as included (`unicode/`, `png.h`): the layering test fails when
# a source outside this library includes one.
#
# BACKENDS marks a library whose sub-folders are interchangeable backends rather than
# concerns (the host): only the sources at the folder's root and in the named
# sub-folders are compiled, and each named one defines <TARGET>_<BACKEND>=1 for the
# library's sources, so a unit can list what was compiled in. Other sub-folders (the
# test fakes, backends of other systems) are left out.
#
# Every call also records the library's folder and every library it reaches through
# DEPS; the layering test checks each source's includes against that record.
function(zorvik_library target folder)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS;PRIVATE_DEPS;PRIVATE_HEADERS;BACKENDS" ${ARGN})
  if(DEFINED ARG_BACKENDS)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    foreach(backend IN LISTS ARG_BACKENDS)
      file(GLOB backend_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/${backend}/*.cpp)
      if(NOT backend_sources)
        message(FATAL_ERROR "${target}: backend folder ${folder}/${backend} has no sources")
      endif()
      list(APPEND sources ${backend_sources})
    endforeach()
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${target} STATIC ${sources})
  # Under the sanitizers most of a source's time goes to the standard library's templates,
  # generated again in every translation unit: batches generate them once per batch.
  zorvik_unity_batches(${target} 16)
  # Includes are written from the repository root: #include "framework/core/text/zCString.h"
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  foreach(backend IN LISTS ARG_BACKENDS)
    string(TOUPPER "${target}_${backend}" flag)
    target_compile_definitions(${target} PRIVATE ${flag}=1)
  endforeach()

  _zorvik_reach(reach ${ARG_DEPS})
  set_property(GLOBAL PROPERTY ZORVIK_REACH_${target} ${reach})
  set_property(GLOBAL PROPERTY ZORVIK_FOLDER_${target} ${folder})
  set(kind library)
  if(DEFINED ARG_BACKENDS)
    set(kind backends)
  endif()
  _zorvik_record_layer("${kind} ${folder} ${target} ${reach}")
  if(ARG_PRIVATE_HEADERS)
    _zorvik_record_layer("private-headers ${folder} ${target} ${ARG_PRIVATE_HEADERS}")
  endif()
endfunction()

# The libraries made by zorvik_library that the given targets are or reach.
function(_zorvik_reach out)
  set(reach "")
  foreach(dep IN LISTS ARGN)
    get_property(known GLOBAL PROPERTY ZORVIK_FOLDER_${dep} SET)
    if(known)
      get_property(below GLOBAL PROPERTY ZORVIK_REACH_${dep})
      list(APPEND reach ${dep} ${below})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set(${out} "${reach}" PARENT_SCOPE)
endfunction()

# Rewrites the layer map (one line per library or test folder: kind, folder, target,
# the libraries it reaches; or "private-headers", folder, target, the header prefixes
# only that library includes) with one more line.
function(_zorvik_record_layer line)
  string(REPLACE ";" " " line "${line}")
  string(STRIP "${line}" line)
  set_property(GLOBAL APPEND PROPERTY ZORVIK_LAYER_LINES "${line}")
  get_property(lines GLOBAL PROPERTY ZORVIK_LAYER_LINES)
  string(REPLACE ";" "\n" text "${lines}")
  file(WRITE ${CMAKE_BINARY_DIR}/zorvik_layers.txt "${text}\n")
endfunction()

# One test executable per library, from every *.cpp under tests/<folder>.
#
#   zorvik_tests(<target> <folder> [DEPS <targets>...])
function(zorvik_tests target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  # Batched like the benchmarks (zorvik_fast_test_build), over one precompiled header:
  # every test program's flags are the same but for macros the header never names. The
  # toolkit's libraries make position-independent code of whoever links them directly, a
  # setting the compiler holds a precompiled header to: those tests keep their own.
  if(ARG_DEPS MATCHES "(^|;)Qt6::")
    zorvik_fast_test_build(${target} <gmock/gmock.h>)
  else()
    zorvik_unity_batches(${target} 12)
    _zorvik_shared_test_header()
    target_precompile_headers(${target} REUSE_FROM zorvik_test_header)
  endif()
  _zorvik_reach(reach ${ARG_DEPS})
  _zorvik_record_layer("tests tests/${folder} ${target} ${reach}")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} zorvik_testsupport GTest::gtest_main GTest::gmock)
  # One process per suite (cmake/GTestSuites.cmake); a hung suite fails after ten minutes
  # instead of holding the whole run.
  zorvik_discover_suites(${target} TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# The test framework and standard headers, precompiled once for every test program.
function(_zorvik_shared_test_header)
  if(TARGET zorvik_test_header)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/zorvik_test_header.cpp CONTENT "// The test programs' precompiled header.\n")
  add_library(zorvik_test_header OBJECT ${CMAKE_BINARY_DIR}/zorvik_test_header.cpp)
  target_include_directories(zorvik_test_header PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(zorvik_test_header PRIVATE GTest::gtest GTest::gmock)
  zorvik_fast_test_build(zorvik_test_header <gmock/gmock.h>)
endfunction()

#   zorvik_bench(<target> <sources...> DEPS <targets>...)
#
# Benchmarks measure the Release build (bench/run). Under the sanitizers, which would
# measure nothing, they are only compiled, as objects without the sanitizers'
# instrumentation and without optimisation: a change that breaks one still fails that
# build, for a fraction of what building it cost.
function(zorvik_bench target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(ZORVIK_SANITIZE)
    add_library(${target} OBJECT ${ARG_UNPARSED_ARGUMENTS})
    target_compile_options(${target} PRIVATE -fno-sanitize=all -O0 -g0)
  else()
    add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  endif()
  zorvik_fast_test_build(${target} <benchmark/benchmark.h>)
  if(ZORVIK_SANITIZE)
    # One batch each: a header precompiled for it would be used once, so costs twice.
    set_target_properties(${target} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Test and benchmark sources compile in batches (one translation unit per batch) over
# a precompiled test-framework and standard-library header: under the sanitizers most
# of a test file's time goes to generating again the code every file instantiates.
# A source listed in cmake/UnitySkip.cmake keeps its own translation unit, because a
# file-local name of its clashes with a neighbour's.
option(ZORVIK_UNITY "Compile sources in batches" ON)
include(${CMAKE_CURRENT_LIST_DIR}/UnitySkip.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/GTestSuites.cmake)
function(zorvik_fast_test_build target framework_header)
  target_precompile_headers(${target} PRIVATE ${framework_header}
                            <algorithm> <array> <cmath> <cstdint> <cstring> <functional>
                            <memory> <string> <vector>)
  zorvik_unity_batches(${target} 12)
endfunction()

# Compiles the target's sources in batches of <size> (one translation unit each), but
# for those listed in cmake/UnitySkip.cmake.
function(zorvik_unity_batches target size)
  if(NOT ZORVIK_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    if(relative IN_LIST ZORVIK_UNITY_SKIP)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
