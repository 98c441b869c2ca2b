# Compiler launcher, warnings and sanitizers for every target of ours.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Our own code builds warning-free; TV_WARNING_FLAGS is applied per target so
# third-party headers included as SYSTEM stay out of it.
set(TV_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual -Wnull-dereference)
# Warnings fail the test tree. Optimised trees only report them: GCC 12 at -O3
# gives false positives (-Wrestrict, -Wnull-dereference inside OpenFst).
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(APPEND TV_WARNING_FLAGS -Werror)
endif()

# TV_SANITIZE: ON (AddressSanitizer and UBSan, the test tree), thread
# (ThreadSanitizer, the tree of the concurrency-heavy modules' tests) or OFF.
if(TV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # ThreadSanitizer's instrumentation gives g++ 12 false flow warnings inside
    # libstdc++ (null dereference in streambuf, uninitialised std::optional). The
    # test tree compiles the same code with both warnings as errors.
    list(REMOVE_ITEM TV_WARNING_FLAGS -Wnull-dereference)
    list(APPEND TV_WARNING_FLAGS -Wno-maybe-uninitialized)
  endif()
elseif(TV_SANITIZE)
  # UBSan's object-size check adds nothing to AddressSanitizer, which checks every
  # access, and its instrumentation makes g++ 12 report false -Wmaybe-uninitialized
  # inside libstdc++ (std::stop_source) once several files share a unity batch.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=object-size
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TV_SANITIZE)
  # Sanitized code at -O0 is slow enough to matter for the model tests. Line
  # tables (-g1) are all a sanitizer report needs and cost far less than -g.
  set(CMAKE_CXX_FLAGS_DEBUG "-g1 -O1")
  set(CMAKE_C_FLAGS_DEBUG "-g1 -O1")
endif()

# lld links the sanitized test binaries several times faster than ld.bfd.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TV_HAVE_LLD)
if(TV_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
