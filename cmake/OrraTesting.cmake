# How test binaries are registered with CTest.
#
# orra_add_gtest(<target> LABEL <label> [BATCHES <n>] [ENVIRONMENT <var=value>...]
#                [HARNESSED <suite pattern>...])
#   Registers a GoogleTest binary. By default CTest sees every test case as a
#   test of its own, run in a process of its own. With ORRA_TEST_SHARDS set
#   above 0 the binary is instead run as that many shards, each one process
#   running its share of the cases: under the sanitizers, starting a process
#   costs more than most tests do. ORRA_TEST_FILTER (a GoogleTest filter such
#   as "-Suite.*:Other.*") then leaves cases out.
#   HARNESSED names suites (GoogleTest patterns such as "BridgeKeychain.*")
#   that only mean something under a harness of their own, such as a private
#   keyring in its own D-Bus session: a test entry of their own runs them
#   there, and they are left out here, so that no copy of them runs (and is
#   skipped) without it.
# Every binary registered here is also built by the target `orra-tests`, and
# its own sources carry line tables only: a failing test is still named by
# file and line, at about two thirds of the compile time of full debug
# information. Test sources are not optimised either (about 65 % of the
# compile time of -O2, 60 % of -O1); the libraries keep their build type's
# flags, though an inline or template function that a test file also
# instantiates may be linked from the test's unoptimised copy. Timings belong
# in bench/, which builds nothing here.
#
# With BATCHES the target's *Tests.cpp files compile in that many batches
# (orra_compile_in_batches); every test file keeps its names in a namespace
# named after the file.

set(ORRA_TEST_SHARDS 0 CACHE STRING "Run each test binary as this many shards (0: one process per test case)")
set(ORRA_TEST_FILTER "" CACHE STRING "GoogleTest filter for sharded runs")

add_custom_target(orra-tests)

function(orra_add_gtest target)
  cmake_parse_arguments(ARG "" "LABEL;BATCHES" "ENVIRONMENT;HARNESSED" ${ARGN})
  set(filter "${ORRA_TEST_FILTER}")
  if(ARG_HARNESSED)
    list(JOIN ARG_HARNESSED ":" harnessed)
    if(filter MATCHES "-")
      set(filter "${filter}:${harnessed}")
    else()
      set(filter "${filter}-${harnessed}")
    endif()
  endif()
  if(ARG_BATCHES)
    orra_compile_in_batches(${target} ${ARG_BATCHES} MATCHING "Tests\\.cpp$" FILE_NAMESPACE)
  endif()
  add_dependencies(orra-tests ${target})
  target_link_libraries(${target} PRIVATE OrraTestData)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1> $<$<CONFIG:Debug,RelWithDebInfo>:-O0>)
  if(ORRA_TEST_SHARDS GREATER 0)
    if(NOT filter STREQUAL "")
      set(filter "GTEST_FILTER=${filter}")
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
    set(discovery_filter "")
    if(ARG_HARNESSED)
      set(discovery_filter TEST_FILTER "-${harnessed}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${discovery_filter} PROPERTIES LABELS ${ARG_LABEL})
  endif()
endfunction()
