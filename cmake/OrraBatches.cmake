# Compiling a target's sources in batches.
#
# orra_compile_in_batches(<target> <batches> [MATCHING <regex>] [FILE_NAMESPACE])
#   The target's .cpp files (those matching <regex>, if given) compile as
#   <batches> translation units, each including several files, so the heavy
#   headers they share (Qt, GoogleTest, nlohmann-json) are parsed, and their
#   templates instantiated and optimised, once per batch rather than once per
#   file. Files of one batch share a unit: names at namespace scope, also in
#   anonymous namespaces and `using` directives, reach the files after them.
#   A clash is an error, but a helper of one file could overload another's
#   without one, so file-local names differ. With FILE_NAMESPACE every file
#   must keep its names in a namespace named after the file (test files do).
#   A file's batch follows from a hash of its path, so adding a file changes
#   one batch, not all of them; batches include their files by the path
#   inside the source tree, so the units are the same in every checkout and
#   ccache hits across clones. Files made in the build tree, files that
#   include their own moc output and files with compile settings of their
#   own compile alone. The batched files leave the target's source list (a
#   file may also belong to another target, which still compiles it).
# ORRA_BATCHES=OFF compiles every file alone (to find which file of a batch
# an error belongs to, or to check that each file includes what it uses).

option(ORRA_BATCHES "Compile sources in batches (see orra_compile_in_batches)" ON)

function(orra_compile_in_batches target batches)
  cmake_parse_arguments(ARG "FILE_NAMESPACE" "MATCHING" "" ${ARGN})
  if(NOT ORRA_BATCHES OR batches LESS 2)
    return()
  endif()
  if(NOT ARG_MATCHING)
    set(ARG_MATCHING "\\.cpp$")
  endif()
  get_target_property(sources ${target} SOURCES)
  set(members "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE absolute)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${absolute}" NORMALIZE inside)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${absolute}" NORMALIZE generated)
    set(own_settings "")
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${source}" ${property})
      if(value)
        set(own_settings "${value}")
      endif()
    endforeach()
    if(NOT source MATCHES "${ARG_MATCHING}" OR NOT inside OR generated OR own_settings)
      continue()
    endif()
    file(STRINGS "${absolute}" own_moc REGEX "^#include \"[^\"]*\\.moc\"" LIMIT_COUNT 1)
    if(own_moc)
      continue()
    endif()
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${absolute}")
    if(ARG_FILE_NAMESPACE)
      cmake_path(GET absolute STEM stem)
      string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" name "${stem}")
      string(REGEX REPLACE "([A-Z])([A-Z][a-z])" "\\1_\\2" name "${name}")
      string(TOLOWER "${name}" name)
      file(STRINGS "${absolute}" opening REGEX "namespace ${name} {" LIMIT_COUNT 1)
      if(NOT opening)
        message(FATAL_ERROR "${relative} must keep its names in `namespace ${name} {`: it compiles in a batch")
      endif()
    endif()
    string(MD5 digest "${relative}")
    string(SUBSTRING "${digest}" 0 6 prefix)
    math(EXPR batch "0x${prefix} % ${batches}")
    string(APPEND members_${batch} "#include \"${relative}\"\n")
    list(APPEND members "${source}")
  endforeach()
  list(REMOVE_ITEM sources ${members})
  set_property(TARGET ${target} PROPERTY SOURCES ${sources})
  # A type in an anonymous namespace used by a type of a named namespace in
  # another file of the batch: harmless, as each batch is one unit.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  math(EXPR last "${batches} - 1")
  foreach(batch RANGE ${last})
    if(DEFINED members_${batch})
      set(unit "${CMAKE_CURRENT_BINARY_DIR}/${target}_batch${batch}.cpp")
      file(CONFIGURE OUTPUT "${unit}" CONTENT "// Generated: source files compiled as one unit.\n${members_${batch}}" @ONLY)
      target_sources(${target} PRIVATE "${unit}")
    endif()
  endforeach()
endfunction()
