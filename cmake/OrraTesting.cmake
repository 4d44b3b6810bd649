# How test binaries are registered with CTest.
#
# orra_add_gtest(<target> LABEL <label> [BATCHES <n>] [ENVIRONMENT <var=value>...])
#   Registers a GoogleTest binary. By default CTest sees every test case as a
#   test of its own, run in a process of its own. With ORRA_TEST_SHARDS set
#   above 0 the binary is instead run as that many shards, each one process
#   running its share of the cases: under the sanitizers, starting a process
#   costs more than most tests do. ORRA_TEST_FILTER (a GoogleTest filter such
#   as "-Suite.*:Other.*") then leaves cases out.
# Every binary registered here is also built by the target `orra-tests`, and
# its own sources carry line tables only: a failing test is still named by
# file and line, at about two thirds of the compile time of full debug
# information. Test sources are not optimised either (about 65 % of the
# compile time of -O2, 60 % of -O1); the libraries keep their build type's
# flags, though an inline or template function that a test file also
# instantiates may be linked from the test's unoptimised copy. Timings belong
# in bench/, which builds nothing here.
#
# With BATCHES (and ORRA_TEST_BATCHES on), the target's *Tests.cpp
# files compile as that many translation units, each including several test
# files, so GoogleTest's and Qt's headers are parsed once per batch rather
# than once per file. Every test file keeps its names in a namespace named
# after the file, so files can share a unit. A file's batch follows from a
# hash of its path: adding a test file changes one batch, not all of them.
# Batches include the test files by their path inside the source tree, so
# the units are the same in every checkout and ccache hits across clones.

set(ORRA_TEST_SHARDS 0 CACHE STRING "Run each test binary as this many shards (0: one process per test case)")
set(ORRA_TEST_FILTER "" CACHE STRING "GoogleTest filter for sharded runs")
option(ORRA_TEST_BATCHES "Compile test files in batches (see orra_add_gtest)" ON)

add_custom_target(orra-tests)

function(orra_batch_test_sources target batches)
  get_target_property(sources ${target} SOURCES)
  set(members "")
  foreach(source IN LISTS sources)
    if(source MATCHES "Tests\\.cpp$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE absolute)
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${absolute}")
      cmake_path(GET absolute STEM stem)
      string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" name "${stem}")
      string(REGEX REPLACE "([A-Z])([A-Z][a-z])" "\\1_\\2" name "${name}")
      string(TOLOWER "${name}" name)
      file(STRINGS "${absolute}" opening REGEX "namespace ${name} {" LIMIT_COUNT 1)
      if(NOT opening)
        message(FATAL_ERROR "${relative} must keep its names in `namespace ${name} {`: test files compile in batches")
      endif()
      string(MD5 digest "${relative}")
      string(SUBSTRING "${digest}" 0 6 prefix)
      math(EXPR batch "0x${prefix} % ${batches}")
      string(APPEND members_${batch} "#include \"${relative}\"\n")
      list(APPEND members "${absolute}")
    endif()
  endforeach()
  set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
  # A fixture in an anonymous namespace is, in a batch, used by a test class
  # of the file's own namespace: harmless here, as each batch is one unit.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  math(EXPR last "${batches} - 1")
  foreach(batch RANGE ${last})
    if(DEFINED members_${batch})
      set(unit "${CMAKE_CURRENT_BINARY_DIR}/${target}_batch${batch}.cpp")
      set(content "// Generated: test files compiled as one unit.\n${members_${batch}}")
      file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}" @ONLY)
      target_sources(${target} PRIVATE "${unit}")
    endif()
  endforeach()
endfunction()

function(orra_add_gtest target)
  cmake_parse_arguments(ARG "" "LABEL;BATCHES" "ENVIRONMENT" ${ARGN})
  if(ORRA_TEST_BATCHES AND ARG_BATCHES GREATER 0)
    orra_batch_test_sources(${target} ${ARG_BATCHES})
  endif()
  add_dependencies(orra-tests ${target})
  target_link_libraries(${target} PRIVATE OrraTestData)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1> $<$<CONFIG:Debug,RelWithDebInfo>:-O0>)
  if(ORRA_TEST_SHARDS GREATER 0)
    set(filter "")
    if(NOT ORRA_TEST_FILTER STREQUAL "")
      set(filter "GTEST_FILTER=${ORRA_TEST_FILTER}")
    endif()
    math(EXPR last "${ORRA_TEST_SHARDS} - 1")
    foreach(index RANGE ${last})
      add_test(NAME ${target}.shard${index} COMMAND ${target})
      set_tests_properties(${target}.shard${index} PROPERTIES
        LABELS ${ARG_LABEL}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ORRA_TEST_SHARDS};GTEST_SHARD_INDEX=${index};${filter};${ARG_ENVIRONMENT}")
    endforeach()
  else()
    # Discovery passes its properties on as a flat list, so an ENVIRONMENT of
    # several variables would keep only the first. The variables reach every
    # discovered test (and the discovery run) through `cmake -E env` instead.
    if(ARG_ENVIRONMENT)
      set_target_properties(${target} PROPERTIES
        CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${ARG_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${ARG_LABEL})
  endif()
endfunction()
