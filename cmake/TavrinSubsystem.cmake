# Libraries whose includes are checked against the order of building.
#
#   tavrin_subsystem(<folder> [TARGET <name>] [DEPENDS <folder>...] [EXCLUDE <subfolder>...])
#
# One static library (tavrin_game_<folder>, or TARGET) from the folder's sources, linking the
# engine and the subsystems it builds on. Building it first runs cmake/check_includes.cmake
# over the folder's files: an include of a game folder that is not the folder itself, one it
# builds on or one they build on fails the build. EXCLUDE leaves out a subfolder that is a
# library of its own; such folders are listed in TAVRIN_NESTED, so that reaching a parent
# folder does not reach them.
#
#   tavrin_check_includes(<target> <owner> FILES <file>... ALLOWED <folder>...)
#
# The same check for any library (the engine: ALLOWED engine).

function(tavrin_check_includes target owner)
  cmake_parse_arguments(ARG "" "" "FILES;ALLOWED" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/include_checks)
  string(MAKE_C_IDENTIFIER ${owner} id)
  list(JOIN ARG_ALLOWED ", " allowed_text)
  file(CONFIGURE OUTPUT ${dir}/${id}.cmake CONTENT
    "set(SOURCE_ROOT [[${CMAKE_SOURCE_DIR}]])\nset(OWNER [[${owner}]])\nset(FILES [[${ARG_FILES}]])\nset(ALLOWED [[${ARG_ALLOWED}]])\nset(ALLOWED_TEXT [[${allowed_text}]])\nset(NESTED [[${TAVRIN_NESTED}]])\n")
  add_custom_command(OUTPUT ${dir}/${id}.stamp
    COMMAND ${CMAKE_COMMAND} -DLIST=${dir}/${id}.cmake -DSTAMP=${dir}/${id}.stamp
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${ARG_FILES} ${dir}/${id}.cmake ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${owner}" VERBATIM)
  target_sources(${target} PRIVATE ${dir}/${id}.stamp)
endfunction()

function(tavrin_subsystem folder)
  cmake_parse_arguments(ARG "" "TARGET" "DEPENDS;EXCLUDE" ${ARGN})
  set(target tavrin_game_${folder})
  if(ARG_TARGET)
    set(target ${ARG_TARGET})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${folder}/*.h)
  set(files ${sources} ${headers})
  list(FILTER files EXCLUDE REGEX "/fuzz/")
  list(FILTER sources EXCLUDE REGEX "/fuzz/")
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/${sub}/")
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/${sub}/")
  endforeach()

  add_library(${target} STATIC ${sources})
  target_compile_options(${target} PRIVATE ${TAVRIN_WARNINGS})
  target_link_libraries(${target} PUBLIC tavrin_engine)
  # What the folder may include: itself, and what it is built on, transitively.
  set(reach ${folder})
  foreach(dep IN LISTS ARG_DEPENDS)
    if(NOT TARGET tavrin_game_${dep} AND NOT dep STREQUAL "${folder}")
      message(FATAL_ERROR "${folder} depends on ${dep}, which is not declared before it")
    endif()
    target_link_libraries(${target} PUBLIC tavrin_game_${dep})
    get_property(dep_reach GLOBAL PROPERTY TAVRIN_REACH_${dep})
    list(APPEND reach ${dep_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY TAVRIN_REACH_${folder} ${reach})
  tavrin_check_includes(${target} ${folder} FILES ${files} ALLOWED ${reach} engine)
endfunction()
