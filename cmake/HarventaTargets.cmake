# One library per folder: src/*.cpp is the library, src/*_test.cpp its tests,
# src/*_bench.cpp one benchmark program each (named bench_<stem>).
include(GoogleTest)

function(harventa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion $<$<BOOL:${HARVENTA_WERROR}>:-Werror>)
endfunction()

# Splits the src/*.cpp of the current folder into the library's sources, its
# tests (with the testing/ helpers) and its benchmarks.
function(harventa_split_sources lib_var test_var bench_var)
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  # The Windows platform sources belong to the windows preset's build alone.
  list(FILTER all_sources EXCLUDE REGEX "/src/platform/windows/")
  set(lib_sources ${all_sources})
  list(FILTER lib_sources EXCLUDE REGEX "_(test|bench)\\.cpp$|/testing/")
  set(test_sources ${all_sources})
  list(FILTER test_sources INCLUDE REGEX "_test\\.cpp$|/testing/")
  set(bench_sources ${all_sources})
  list(FILTER bench_sources INCLUDE REGEX "_bench\\.cpp$")
  set(${lib_var} ${lib_sources} PARENT_SCOPE)
  set(${test_var} ${test_sources} PARENT_SCOPE)
  set(${bench_var} ${bench_sources} PARENT_SCOPE)
endfunction()

function(harventa_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  harventa_split_sources(lib_sources test_sources bench_sources)

  add_library(${name} ${lib_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  harventa_warnings(${name})

  if(BUILD_TESTING AND test_sources)
    add_executable(${name}-tests ${test_sources})
    target_include_directories(${name}-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name}-tests PRIVATE ${name} ${ARG_PRIVATE_DEPS} ${ARG_TEST_DEPS} harventa-test-support
                          GTest::gtest GTest::gmock GTest::gtest_main)
    harventa_warnings(${name}-tests)
    gtest_discover_tests(${name}-tests DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "HARVENTA_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()

  if(HARVENTA_BENCHMARKS)
    foreach(bench ${bench_sources})
      get_filename_component(stem ${bench} NAME_WE)
      string(REGEX REPLACE "_bench$" "" stem ${stem})
      add_executable(bench_${stem} ${bench})
      target_include_directories(bench_${stem} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
      target_link_libraries(bench_${stem} PRIVATE ${name} ${ARG_PRIVATE_DEPS} ${ARG_TEST_DEPS} harventa-test-support
                            benchmark::benchmark benchmark::benchmark_main)
      harventa_warnings(bench_${stem})
    endforeach()
  endif()
endfunction()
