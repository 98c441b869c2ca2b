# What keeps a cold build and test run inside its budget (see ARCHITECTURE.md, Build):
# unity batches, precompiled headers where a target parses the same heavy headers in
# several batches, and GoogleTest binaries run as a few shards instead of one process
# per test.

option(TV_UNITY "Compile each target as unity batches" ON)
# One batch per target: each header a target's files share is parsed, and each
# template they use instantiated and compiled, once. The targets of more than 32
# files took 23-33% less CPU as one batch than as batches of 32 (the pages library
# 31.6 s to 24.1 s, the core's tests 85.6 s to 66.3 s, the ui library 43.1 s to 28.9 s).
set(TV_UNITY_BATCH 0 CACHE STRING "Source files per unity batch (0: one batch per target)")
option(TV_PCH "Precompile the heavy headers most files of a target include" ON)
set(TV_PCH_MIN_BATCHES 2 CACHE STRING
    "A target gets a precompiled header from this many unity batches on")
# Headers worth precompiling (regular expressions over the include name). A header
# goes into a target's precompiled header when at least half of its files include
# it, directly or through one header of the module. A Qt module adds its headers
# here (for example QtWidgets/.*) or calls tv_precompile().
set(TV_PCH_CANDIDATES
  "gtest/gtest\\.h" "gmock/gmock\\.h" "nlohmann/json\\.hpp" "onnxruntime_cxx_api\\.h"
  "unicode/[a-z0-9_]+\\.h" "httplib\\.h" "Q[A-Za-z]+" "Qt[A-Za-z]+/.*")
set(TV_TESTS_PER_SHARD 40 CACHE STRING "GoogleTest tests per CTest entry, roughly")
set(TV_TEST_SHARDS_MAX 8 CACHE STRING "At most this many CTest entries per test binary")

# The modules whose tests also run under ThreadSanitizer. The sanitizer tree
# (TV_SANITIZE=thread) builds their test binaries through the target tv_tsan_tests;
# the test tree registers them when TV_TSAN_DIR names that tree. A module joins by
# adding its name here (next: sembrel), once its tests pass under it
# and the run stays inside the budget (ARCHITECTURE.md, Build).
set(TV_TSAN_MODULES platform_concurrency ombrisonic_download ombrisonic_asr ombrisonic_asr_streaming
  talvero_core ombrisonic_aux ombrisonic_diarization_core ombrisonic_asr_multilingual
  ombrisonic_diarization_sortformer ombrisonic_g2p ombrisonic_tts_frontend)
# A module may run only some of its test files there (a regular expression over
# their paths): the application core's tests of workers, capture threads, timers,
# the event loop, the phone link, the store's "Delete everything" (a thread of
# its own), its snapshots read on another thread and an older file brought up
# to date on the check's thread while the main thread reads; its text rules, settings, other store and calendar tests are single-threaded, and the sound server's own threads (libpulse) are not
# instrumented, so those stay in the AddressSanitizer tree only.
set(TV_TSAN_TESTS_talvero_core
  "/(AppEnvironment|AudioRecorder|Bootstrap|DictationFlow|HotkeyManager|LiveAudioCapture|LiveListening|MainTask|MemoryPressureWatch|ModelInstall|ModelResidency|ModelStore|PhoneLink|StoreBulkDelete|StorePrivacy|StoreSnapshot|StoreUpgrade|TranscriptionEngine)Tests\\.cpp$")
# The batch recognizer's files that run threads: the manager, the chunk pipeline and
# its workers, model loads and downloads, the decoder's shared-state test. Its pure
# planning, merging and decoding arithmetic is single-threaded.
set(TV_TSAN_TESTS_ombrisonic_asr
  "/(AsrManager[A-Za-z]*|AsrModels(LocalLoad|Download)|ChunkProcessor[A-Za-z]*|ChunkWorkerScheduler|SeamGapRepair|TdtDecoder|PublicExport(Decoding|Files|Install))Tests\\.cpp$")
# The streaming engines: the sliding-window recognizer's task, the end-of-utterance
# engine's chunk lock, drains and callbacks, and the commit layer's quiet-period thread.
set(TV_TSAN_TESTS_ombrisonic_asr_streaming
  "/(SlidingWindowAsrManager|StreamingEouAsrManager|PunctuationCommitLayer)Tests\\.cpp$")
# The enhancement stream's operation queue (waiters, hand-over, stop tokens).
set(TV_TSAN_TESTS_ombrisonic_aux "/LocalVqeTests\\.cpp$")
# The diarizer timeline and its speakers, read from other threads while chunks arrive.
set(TV_TSAN_TESTS_ombrisonic_diarization_core "/DiarizerTimeline(Records)?Tests\\.cpp$")
# The multilingual engine's two locks, its prefetch task and shared model sets.
set(TV_TSAN_TESTS_ombrisonic_asr_multilingual "/StreamingNemotronMultilingualConcurrencyTests\\.cpp$")
# The Sortformer diarizers' locks around model calls and state.
set(TV_TSAN_TESTS_ombrisonic_diarization_sortformer "/SortformerThreadTests\\.cpp$")
# The G2P models shared per models folder (first loads from several threads) and
# the French front end's fallback cache, whose lock is not held across the fallback.
set(TV_TSAN_TESTS_ombrisonic_g2p "/(G2PModel|FrenchG2P)Tests\\.cpp$")
# The lexicon cache: concurrent callers wait for the first load and share it.
set(TV_TSAN_TESTS_ombrisonic_tts_frontend "/LexiconAssetCacheTests\\.cpp$")
set(TV_TSAN_DIR "" CACHE PATH "Build tree with ThreadSanitizer whose tests run here too")
if(TV_SANITIZE STREQUAL "thread" AND NOT TARGET tv_tsan_tests)
  add_custom_target(tv_tsan_tests)
endif()

# One precompiled header per kind of code for the whole tree, where clang builds a
# sanitizer tree: every unoptimised target parses the standard library's headers (and
# every test target GoogleTest, gMock and nlohmann/json) once per target otherwise,
# 1.5 s (4 s) of CPU each; five test binaries and their libraries built cold took 398 s
# of CPU with these headers against 445 s without. Clang takes a precompiled header
# only from code compiled with the same options, so these targets all compile as
# position-independent code at -O0 (executables too: -fPIC after -fPIE). Where a file
# then builds without an include it needs, the optimised tree, which has no such
# header, says so.
option(TV_SHARED_PCH "Precompile the headers every unoptimised target parses, once per tree" ON)
set(tv_pch_standard_headers
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <filesystem> <fstream> <functional> <future> <iostream> <limits> <map> <memory>
  <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view> <thread> <tuple>
  <unordered_map> <unordered_set> <utility> <variant> <vector>)
# Applied at the end of the folder that made the target, once its properties are all
# set: a target with a precompiled header of its own (tv_speed_up, tv_precompile) or a
# symbol visibility of its own (the normalizer's libraries) keeps to itself.
function(_tv_shared_pch target kind)
  # (The deferred call reads variables when it runs: the names go in as text.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _tv_shared_pch_now [[${target}]] [[${kind}]])")
endfunction()
function(_tv_shared_pch_now target kind)
  get_target_property(own ${target} PRECOMPILE_HEADERS)  # its batches' own (tv_speed_up)
  get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)  # an option the header must share
  if(NOT TV_SHARED_PCH OR NOT TV_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR own OR visibility)
    return()
  endif()
  set(pch tv_precompiled_${kind})
  if(NOT TARGET ${pch})
    # A C file of its own too: a target with C files (wayland-scanner's) takes a C header from it.
    set(sources ${CMAKE_BINARY_DIR}/${pch}.cpp ${CMAKE_BINARY_DIR}/${pch}.c)
    foreach(source IN LISTS sources)
      if(NOT EXISTS ${source})
        file(WRITE ${source} "/* The translation unit that builds the shared precompiled header. */\n")
      endif()
    endforeach()
    add_library(${pch} OBJECT ${sources})
    target_compile_options(${pch} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TV_WARNING_FLAGS}> $<$<CONFIG:Debug>:-O0> -fPIC)
    set(headers ${tv_pch_standard_headers})
    if(kind STREQUAL "tests")
      target_link_libraries(${pch} PRIVATE GTest::gtest GTest::gmock nlohmann_json::nlohmann_json)
      list(APPEND headers <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)
    endif()
    # "<vector>" for C++ only: the closing bracket written so that it does not end the expression.
    list(TRANSFORM headers REPLACE ">$" "$<ANGLE-R>")
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${pch} PRIVATE ${headers} "$<$<COMPILE_LANGUAGE:C>:<stddef.h$<ANGLE-R>>")
    if(TV_PCH_CODE)
      _tv_pch_code(${pch})
    endif()
  endif()
  target_compile_options(${target} PRIVATE -fPIC)
  target_precompile_headers(${target} REUSE_FROM ${pch})
  if(TV_PCH_CODE)
    # Whatever links the target links the header's code too (a static library passes it on).
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES $<LINK_ONLY:${pch}_code>)
    elseif(NOT type STREQUAL "OBJECT_LIBRARY")
      set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES ${pch}_code)
    endif()
  endif()
endfunction()

# The shared precompiled header's C++ part also carries the code of its inline functions
# and of the templates it instantiates (clang's -fmodules-codegen): the files that use it
# call that code in one object, ${pch}_code, instead of compiling it again, unoptimised and
# instrumented, in every target.
# That object holds every inline function of the headers, also those nothing calls
# (some refer to what no library defines, GoogleTest's char8_t printers): each goes into
# a section of its own, and the links drop the sections nothing reaches.
option(TV_PCH_CODE "Compile the shared precompiled headers' inline code once, into an object of its own" ON)
if(TV_PCH_CODE AND TV_SHARED_PCH AND TV_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_link_options(-Wl,--gc-sections)
else()
  set(TV_PCH_CODE OFF)
endif()
function(_tv_pch_code pch)
  target_compile_options(${pch} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fmodules-codegen -Xclang -fmodules-debuginfo>")
  set(header ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${pch}.dir/cmake_pch.hxx.pch)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${pch}.dir/cmake_pch_code.o)
  # The object compiles with the options of the code that reads the header.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  get_directory_property(options DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
  if(config STREQUAL "DEBUG")
    list(APPEND flags -O0)
  endif()
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${options} -fPIC -ffunction-sections -c ${header} -o ${object}
    DEPENDS ${header}
    COMMENT "Compiling the inline code of ${pch}"
    VERBATIM)
  add_library(${pch}_code STATIC ${object})
  set_target_properties(${pch}_code PROPERTIES LINKER_LANGUAGE CXX)
  add_dependencies(${pch}_code ${pch})
endfunction()

# Test and benchmark code compiles without optimisation in both sanitizer trees:
# the test binaries' own code (GoogleTest expansions, fixtures, tables) compiles in
# about half the time.
option(TV_TEST_CODE_O0 "Compile test and benchmark code at -O0 in the sanitizer trees" ON)
function(tv_test_code target)
  if(TV_TEST_CODE_O0 AND TV_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
    _tv_shared_pch(${target} tests)
  endif()
endfunction()

# Library and tool code compiles without optimisation in the sanitizer trees: clang's
# -O1 with the sanitizers took two to five times the compile time of -O0 on the
# library batches (the core's 79 s against 30 s of CPU under AddressSanitizer, 33 s
# against 21 s under ThreadSanitizer), over half the build, for tests that ran about
# a third longer. Under g++ -Og costs about what -O0 does and keeps the flow analysis
# behind -Wmaybe-uninitialized. In the AddressSanitizer tree, libraries whose tests
# spend their time in the libraries' own loops keep the build type's -O1
# (TV_FAST_LIBRARIES, a regular expression over target names): the normalizer's
# grammars and rules, whose tests took 170 s more CPU at -O0 for 100 s less compile,
# and Chatterbox's synthesis steps. The ThreadSanitizer tree runs none of their tests.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(tv_default_library_opt -Og)
else()
  set(tv_default_library_opt -O0)
endif()
set(TV_LIBRARY_OPT ${tv_default_library_opt} CACHE STRING
    "Optimisation of library code in the sanitizer trees (empty: the build type's -O1)")
set(TV_FAST_LIBRARIES "^(textnorm_.*|ombrisonic_tts_chatterbox)$" CACHE STRING
    "Libraries that keep the build type's optimisation in the AddressSanitizer tree")
function(tv_library_code target)
  set(kept_fast OFF)
  if(NOT TV_SANITIZE STREQUAL "thread" AND target MATCHES "${TV_FAST_LIBRARIES}")
    set(kept_fast ON)
  endif()
  if(TV_LIBRARY_OPT AND TV_SANITIZE AND NOT kept_fast)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:${TV_LIBRARY_OPT}>)
    if(TV_LIBRARY_OPT STREQUAL "-O0")
      _tv_shared_pch(${target} library)
    endif()
  endif()
endfunction()

# Collects the include names of one file into the variable named by out_var.
function(_tv_includes file out_var)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# Precompiles the given headers (<name> or "path") for one target.
function(tv_precompile target)
  if(TV_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Unity batches and a precompiled header for one target of a module. dirs are
# where the module's own quoted includes resolve.
function(tv_speed_up target sources)
  set(dirs ${ARGN})
  list(LENGTH sources count)
  if(TV_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${TV_UNITY_BATCH})
    if(TV_UNITY_BATCH GREATER 0)
      math(EXPR batches "(${count} + ${TV_UNITY_BATCH} - 1) / ${TV_UNITY_BATCH}")
    else()
      set(batches 1)  # 0: the whole target in one batch
    endif()
  else()
    set(batches ${count})
  endif()
  if(NOT TV_PCH OR batches LESS TV_PCH_MIN_BATCHES)
    return()
  endif()

  # Count, per heavy header, the files that include it.
  set(seen)
  foreach(source IN LISTS sources)
    _tv_includes(${source} names)
    set(all ${names})
    foreach(name IN LISTS names)
      foreach(dir IN LISTS dirs)
        if(EXISTS ${dir}/${name} AND NOT IS_DIRECTORY ${dir}/${name})
          _tv_includes(${dir}/${name} nested)
          list(APPEND all ${nested})
          break()
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES all)
    foreach(name IN LISTS all)
      foreach(candidate IN LISTS TV_PCH_CANDIDATES)
        if(name MATCHES "^${candidate}$")
          string(MAKE_C_IDENTIFIER "${name}" key)
          if(NOT DEFINED hits_${key})
            set(hits_${key} 0)
            list(APPEND seen ${name})
          endif()
          math(EXPR hits_${key} "${hits_${key}} + 1")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()

  set(headers)
  foreach(name IN LISTS seen)
    string(MAKE_C_IDENTIFIER "${name}" key)
    math(EXPR twice "${hits_${key}} * 2")
    if(twice GREATER_EQUAL count)
      list(APPEND headers <${name}>)
    endif()
  endforeach()
  if(headers)
    tv_precompile(${target} ${headers})
  endif()
endfunction()

# Registers a GoogleTest binary (compiled as test code, above) with CTest as one entry, or as several shards
# (GoogleTest's own sharding) when it holds many tests, so that `ctest -j` keeps
# every core busy without paying a process start-up per test.
#   tv_add_gtest(target LABELS labels... SOURCES files... [ENVIRONMENT vars...] [SHARDS n] [LONG])
# SHARDS fixes the count where the tests are few but each runs long (a whole
# application started per test). LONG entries start first under `ctest -j`: a cold
# run has no timings yet, and a long entry started last runs on with the cores idle.
function(tv_add_gtest target)
  cmake_parse_arguments(ARG "LONG" "SHARDS" "LABELS;SOURCES;ENVIRONMENT" ${ARGN})
  set(tests 0)
  foreach(source IN LISTS ARG_SOURCES)
    file(STRINGS ${source} found REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\(")
    list(LENGTH found n)
    math(EXPR tests "${tests} + ${n}")
  endforeach()
  math(EXPR shards "(${tests} + ${TV_TESTS_PER_SHARD} - 1) / ${TV_TESTS_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  elseif(shards GREATER TV_TEST_SHARDS_MAX)
    set(shards ${TV_TEST_SHARDS_MAX})
  endif()
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()

  tv_test_code(${target})
  string(REGEX REPLACE "_tests$" "" module ${target})
  set(tsan OFF)
  if(module IN_LIST TV_TSAN_MODULES)
    set(tsan ON)
    if(TARGET tv_tsan_tests)
      add_dependencies(tv_tsan_tests ${target})
    endif()
  endif()

  _tv_add_shards(${target} ${shards} $<TARGET_FILE:${target}> "${ARG_LABELS}" "${ARG_ENVIRONMENT}")
  if(ARG_LONG)
    get_directory_property(entries TESTS)
    list(FILTER entries INCLUDE REGEX "^${target}(-|$)")
    set_tests_properties(${entries} PROPERTIES COST 1000)
  endif()
  if(tsan AND TV_TSAN_DIR)
    file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    _tv_add_shards(tsan_${target} ${shards} ${TV_TSAN_DIR}/${relative}/${target} tsan
      "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
  endif()
endfunction()

function(_tv_add_shards name shards command labels environment)
  foreach(index RANGE 1 ${shards})
    if(shards EQUAL 1)
      set(test_name ${name})
      set(env ${environment})
    else()
      set(test_name ${name}-${index}of${shards})
      math(EXPR shard_index "${index} - 1")
      set(env ${environment} GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${shard_index})
    endif()
    add_test(NAME ${test_name} COMMAND ${command})
    set_tests_properties(${test_name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}")
  endforeach()
endfunction()
