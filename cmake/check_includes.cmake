# Fails when a file includes a header it may not reach: a game folder its own subsystem is not
# built on, engine code reaching into the game or the tools, or a module's internal/ header
# from outside that module. Run in script mode by the build (cmake/TavrinSubsystem.cmake):
#   cmake -DLIST=<file setting FILES, ALLOWED, OWNER> -DSTAMP=<file> -P check_includes.cmake
# OWNER names the checked library in messages; ALLOWED holds the folders (relative to the
# source root) its files may include; "engine" allows the whole engine.
cmake_minimum_required(VERSION 3.25)
include(${LIST})
set(failures "")
foreach(file IN LISTS FILES)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  file(RELATIVE_PATH from ${SOURCE_ROOT} ${file})
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    # Headers beside the file, or from outside the tree, are not ours to check.
    if(NOT header MATCHES "/" OR NOT EXISTS ${SOURCE_ROOT}/${header})
      continue()
    endif()
    # A module's internal headers belong to that module alone.
    if(header MATCHES "^(engine/[^/]+)/internal/")
      set(module ${CMAKE_MATCH_1})
      if(NOT from MATCHES "^${module}/")
        list(APPEND failures "${from} includes ${header}, an internal header of ${module}")
      endif()
      continue()
    endif()
    set(reached "")
    foreach(folder IN LISTS ALLOWED)
      string(LENGTH "${folder}/" length)
      string(SUBSTRING "${header}" 0 ${length} start)
      if(start STREQUAL "${folder}/")
        set(reached ${folder})
        break()
      endif()
    endforeach()
    # A folder nested in an allowed one that is a library of its own (app/assembly) is not
    # reached through its parent.
    set(apart "")
    foreach(nested IN LISTS NESTED)
      if(header MATCHES "^${nested}/" AND NOT nested IN_LIST ALLOWED)
        set(reached "")
        set(apart " (${nested} is a library of its own)")
      endif()
    endforeach()
    if(NOT reached)
      list(APPEND failures
           "${from} includes ${header}: ${OWNER} may include ${ALLOWED_TEXT} only${apart}")
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Include against the order of building:\n  ${text}")
endif()
file(TOUCH ${STAMP})
