# Build functions shared by every library of the project.
#
# zv_library(NAME SOURCES ... [LIBS ...] [PRIVATE ...])
#   A shared object NAME.so in build/lib (no "lib" prefix: the file name is
#   the package name), finding its neighbours through $ORIGIN.
#
# zv_resources(TARGET SCRIPT [STRINGS UNIT ...] [INCLUDE DIR ...] [DEPENDS FILE ...])
#   Compiles the resource script with zvrc into TARGET's resource directory.
#   For each UNIT named after STRINGS, the script's string tables give the
#   sources UNIT.rs.h / UNIT.rs.cpp (the unit's resource-string records),
#   which are added to TARGET; their folder is on TARGET's include path.
#   DEPENDS names generated files that the script reads (a manifest).
#
# zv_package(TARGET DESCRIPTION)
#   From the package description (.dpk) zvpkg writes the PACKAGEINFO manifest,
#   the PACKAGEOPTIONS record and the unit table source, which is added to
#   TARGET. The manifest's
#   folder is returned in ${TARGET}_PACKAGE_DIR for the resource script
#   (pass it as INCLUDE to zv_resources).

set(ZV_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

function(zv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    BUILD_RPATH "$ORIGIN")
  target_include_directories(${name} PUBLIC ${ZV_ROOT}/platform ${ZV_ROOT})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  if(ARG_PRIVATE)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE})
  endif()
endfunction()

function(zv_resources target script)
  cmake_parse_arguments(ARG "" "" "STRINGS;INCLUDE;DEPENDS" ${ARGN})
  get_filename_component(script_abs ${script} ABSOLUTE)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target}.gen)
  set(outputs ${gen}/${target}.zvres ${gen}/${target}.zvres.S)
  foreach(unit IN LISTS ARG_STRINGS)
    list(APPEND outputs ${gen}/${unit}.rs.h ${gen}/${unit}.rs.cpp)
  endforeach()
  set(includes)
  foreach(dir IN LISTS ARG_INCLUDE)
    list(APPEND includes -I ${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND zvrc ${script_abs} -o ${gen}/${target}.zvres --asm ${gen}/${target}.zvres.S
            --strings-out ${gen} --depfile ${gen}/${target}.d ${includes}
    DEPENDS zvrc ${script_abs} ${ARG_DEPENDS}
    DEPFILE ${gen}/${target}.d
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${gen}/${target}.zvres.S)
  foreach(unit IN LISTS ARG_STRINGS)
    target_sources(${target} PRIVATE ${gen}/${unit}.rs.cpp)
  endforeach()
  set_source_files_properties(${gen}/${target}.zvres.S PROPERTIES OBJECT_DEPENDS ${gen}/${target}.zvres)
  target_include_directories(${target} PUBLIC ${gen})
endfunction()

function(zv_package target dpk)
  get_filename_component(dpk_abs ${dpk} ABSOLUTE)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target}.pkg)
  add_custom_command(
    OUTPUT ${gen}/PACKAGEINFO.bin ${gen}/PACKAGEOPTIONS.bin ${gen}/${target}.units.cpp
    COMMAND zvpkg ${dpk_abs} --manifest ${gen}/PACKAGEINFO.bin --units ${gen}/${target}.units.cpp
            --options ${gen}/PACKAGEOPTIONS.bin
    DEPENDS zvpkg ${dpk_abs}
    COMMENT "Writing the manifest of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${gen}/${target}.units.cpp)
  set(${target}_PACKAGE_DIR ${gen} PARENT_SCOPE)
endfunction()
