# Compiler launcher, warnings and sanitizers for every target of ours.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Our own code builds warning-free; tv_warnings() is applied per target so
# third-party headers included as SYSTEM stay out of it.
set(TV_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual -Wnull-dereference)
# Warnings fail the test tree. Optimised trees only report them: GCC 12 at -O3
# gives false positives (-Wrestrict, -Wnull-dereference inside OpenFst).
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(APPEND TV_WARNING_FLAGS -Werror)
endif()

if(TV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Sanitized code at -O0 is slow enough to matter for the model tests.
  string(APPEND CMAKE_CXX_FLAGS_DEBUG " -O1")
  string(APPEND CMAKE_C_FLAGS_DEBUG " -O1")
endif()
