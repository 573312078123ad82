# Checks that every library's sources include only their own library's headers or
# those of a library they reach through their DEPS, as recorded by zorvik_library and
# zorvik_tests at configure time. Run by ctest:
#
#   cmake -DMAP=<build>/zorvik_layers.txt -DROOT=<source root> -P CheckLayers.cmake
#
# Rules, for each `#include "framework/..."`, `#include "app/..."` or
# `#include "tests/..."` in a library or test folder:
#   - the header belongs to the library whose folder is its longest leading folder;
#     a header in no library's folder is an error;
#   - a library may include its own headers and those of the libraries it reaches;
#   - a test folder may include what its library may, the headers beside it, and
#     tests/support;
#   - a library built from backends (the host) shows only the headers at its root:
#     no one else includes a backend's header, except tests, which may include the
#     fakes in its fake/ folder;
#   - the third-party headers a library declares private (PRIVATE_HEADERS) are
#     included by its own sources only.

cmake_minimum_required(VERSION 3.25)

if(NOT MAP OR NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DMAP=<layer map> -DROOT=<source root> -P CheckLayers.cmake")
endif()
file(STRINGS "${MAP}" entries)

# Splits a map line into kind, folder, target and rest (the remaining fields).
macro(read_entry entry)
  string(REPLACE " " ";" fields "${entry}")
  list(GET fields 0 kind)
  list(GET fields 1 folder)
  list(GET fields 2 target)
  set(rest "")
  list(LENGTH fields field_count)
  if(field_count GREATER 3)
    list(SUBLIST fields 3 -1 rest)
  endif()
endmacro()

# Library folders and their targets; the private third-party headers.
set(library_folders "")
set(private_headers "")
foreach(entry IN LISTS entries)
  read_entry("${entry}")
  if(kind STREQUAL "private-headers")
    foreach(prefix IN LISTS rest)
      list(APPEND private_headers "${prefix}")
      set(private_owner_${prefix} ${folder})
    endforeach()
  elseif(NOT kind STREQUAL "tests")
    list(APPEND library_folders ${folder})
    set(folder_of_${target} ${folder})
    set(kind_of_${folder} ${kind})
  endif()
endforeach()

# The library folder that owns a header path (longest match), or "" when none does.
function(owner_of path out)
  set(best "")
  string(LENGTH "" best_length)
  foreach(folder IN LISTS library_folders)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${folder}/" AND length GREATER best_length)
      set(best ${folder})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(entry IN LISTS entries)
  read_entry("${entry}")
  if(kind STREQUAL "private-headers")
    continue()
  endif()

  set(allowed "")
  foreach(lib IN LISTS rest)
    list(APPEND allowed ${folder_of_${lib}})
  endforeach()
  set(is_test FALSE)
  set(own_library "")
  if(kind STREQUAL "tests")
    set(is_test TRUE)
    # tests/<library folder> tests that library.
    string(REGEX REPLACE "^tests/" "" own_library "${folder}")
  else()
    list(APPEND allowed ${folder})
    set(own_library ${folder})
  endif()

  file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
       "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cc")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${ROOT}" "${file}")
    if(private_headers)
      file(STRINGS "${file}" system_lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
      foreach(line IN LISTS system_lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*$" "\\1" header "${line}")
        foreach(prefix IN LISTS private_headers)
          string(LENGTH "${prefix}" length)
          string(SUBSTRING "${header}" 0 ${length} head)
          if(head STREQUAL prefix AND NOT private_owner_${prefix} STREQUAL own_library)
            list(APPEND failures
                 "${relative}: #include <${header}>: only ${private_owner_${prefix}} includes it")
          endif()
        endforeach()
      endforeach()
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(framework|app|tests)/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
      set(problem "")
      if(header MATCHES "^tests/")
        if(NOT is_test)
          set(problem "a library includes a test header")
        elseif(NOT header MATCHES "^tests/support/" AND NOT header MATCHES "^${folder}/")
          set(problem "tests include only tests/support and their own folder")
        endif()
      else()
        owner_of("${header}" owner)
        if(owner STREQUAL "")
          set(problem "no library's folder holds it")
        elseif(NOT owner IN_LIST allowed)
          set(problem "${target} does not depend on the library in ${owner}")
        elseif(kind_of_${owner} STREQUAL "backends" AND NOT owner STREQUAL own_library)
          # Outside a backend library only its root headers (and, in tests, its fakes).
          string(LENGTH "${owner}/" length)
          string(SUBSTRING "${header}" ${length} -1 inside)
          if(inside MATCHES "/")
            if(NOT (is_test AND inside MATCHES "^fake/"))
              set(problem "only ${owner}'s own sources include its backends")
            endif()
          endif()
        endif()
      endif()
      if(problem)
        list(APPEND failures "${relative}: #include \"${header}\": ${problem}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(LENGTH failures count)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${count} include(s) cross the layers:\n${text}")
endif()
message(STATUS "Every include stays within its library's layers.")
