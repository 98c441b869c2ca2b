# tv_module(NAME LABEL label [PUBLIC deps...] [PRIVATE deps...] [TEST_DEPS deps...])
#
# One library per module folder: public headers in include/, sources in src/,
# tests in tests/ (one test binary, labelled for `ctest -L label`).
# Sources are globbed so that a new file needs no CMake edit.
#
# Every target built here compiles as unity batches (cmake/BuildSpeed.cmake),
# precompiles the heavy headers most of its files include, and registers its
# test binary as a few GoogleTest shards rather than one process per test.
include(BuildSpeed)

function(tv_module name)
  cmake_parse_arguments(ARG "" "LABEL" "PUBLIC;PRIVATE;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name}
      PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
      PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    target_compile_options(${name} PRIVATE ${TV_WARNING_FLAGS})
    tv_library_code(${name})
    tv_speed_up(${name} "${sources}"
      ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/include)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
  endif()

  if(TV_BUILD_TESTS)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    # The ThreadSanitizer tree may build only the tests that run threads (BuildSpeed.cmake).
    if(TV_SANITIZE STREQUAL "thread" AND DEFINED TV_TSAN_TESTS_${name})
      list(FILTER test_sources INCLUDE REGEX "${TV_TSAN_TESTS_${name}}")
    endif()
    if(test_sources)
      set(label ${ARG_LABEL})
      if(NOT label)
        set(label ${name})
      endif()
      add_executable(${name}_tests ${test_sources})
      target_include_directories(${name}_tests PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_PRIVATE} ${ARG_TEST_DEPS}
                            tv_test_support GTest::gtest_main GTest::gmock)
      target_compile_options(${name}_tests PRIVATE ${TV_WARNING_FLAGS})
      tv_speed_up(${name}_tests "${test_sources}"
        ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/src
        ${CMAKE_CURRENT_SOURCE_DIR}/include)
      tv_add_gtest(${name}_tests LABELS ${label} SOURCES ${test_sources}
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
    endif()
  endif()
endfunction()
