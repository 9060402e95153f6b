# Shared build helpers: warnings, sanitizers, tests and fuzz targets.

add_library(yeln_build_flags INTERFACE)
# Designated initialisers that leave fields at their defaults are the house
# style for components (engine::Node{.left = px(10)}), so no warning for them.
target_compile_options(yeln_build_flags INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(YELN_SANITIZE)
  target_compile_options(yeln_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(yeln_build_flags INTERFACE -fsanitize=address,undefined)
endif()
if(YELN_FUZZ)
  # Coverage for the libraries too, or the fuzzer only sees its entry file.
  target_compile_options(yeln_build_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# yeln_memory_job_pool(<pool> MIB_PER_JOB n AT_LEAST m): a Ninja job pool
# with one job per n MiB of the machine's memory, and at least m.
function(yeln_memory_job_pool pool)
  cmake_parse_arguments(ARG "" "MIB_PER_JOB;AT_LEAST" "" ${ARGN})
  cmake_host_system_information(RESULT _mib QUERY TOTAL_PHYSICAL_MEMORY)
  math(EXPR _jobs "${_mib} / ${ARG_MIB_PER_JOB}")
  if(_jobs LESS ARG_AT_LEAST)
    set(_jobs ${ARG_AT_LEAST})
  endif()
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS ${pool}=${_jobs})
endfunction()

# _yeln_detach_generated(<name> out ...): a custom command inside a target
# waits, order-only, for every library the target links, and the target's
# compiles wait for the command, so a generated source would hold a module's
# whole compile back until everything below it has linked. Ninja runs a
# command shared by several targets after the dependencies they have in
# common; a utility target of its own that depends on nothing makes that
# none, so the files are written at once and compiles start at once.
function(_yeln_detach_generated target)
  if(ARGN)
    add_custom_target(${target} DEPENDS ${ARGN})
  endif()
endfunction()

# yeln_add_tests(<target> SOURCES a.cpp b.cpp LIBS lib1 lib2 [OWN Suite.Test ...] [SPLIT filter ...] [SHARDS n]
#                [EACH])
# One GoogleTest binary per library, registered as CTest entries that run side
# by side. Tests named under OWN run in an entry of their own, <target>_own,
# started before the others: they run the real client for minutes. Each SPLIT
# filter is an entry of its own, <target>_1, _2 ... The rest is one entry, or
# with SHARDS n, n entries <target>_shard_0 ... that each run every n-th test
# (GoogleTest's sharding), so a long binary's runs use the machine's cores.
# With EACH, every TEST(Suite, Name) of the sources is an entry of its own,
# <target>.Suite.Name: tests that each run the real client for a minute are
# spread over the machine by CTest, not dealt out in fixed shards whose
# lengths differ by minutes.
#
# Test files of one folder are compiled YELN_TEST_BATCH at a time as one
# translation unit: most of a test file's compile is the engine's templates,
# which a batch instantiates once instead of once per file. Only *_test.cpp
# files are batched; kits and fixtures that define shared helpers are not.
set(YELN_TEST_BATCH 1 CACHE STRING "Test files compiled together as one unit (1: each on its own)")
function(_yeln_batch_test_sources target sources_var)
  if(YELN_TEST_BATCH LESS 2)
    return()
  endif()
  set(_kept "")
  set(_groups "")
  foreach(_src IN LISTS ${sources_var})
    get_filename_component(_abs ${_src} ABSOLUTE)
    set(_reopens "")
    if(_abs MATCHES "_test\\.cpp$")
      # A file that names its own namespace (its names may be what it tests),
      # reopens a library's, specialises a template or declares an outside
      # symbol needs file scope.
      file(STRINGS ${_abs} _reopens REGEX "^(namespace [A-Za-z_][A-Za-z0-9_:]* *[{]|template ?<>|extern )")
    endif()
    if(_abs MATCHES "_test\\.cpp$" AND NOT _reopens)
      get_filename_component(_dir ${_abs} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${_dir}" _key)
      if(NOT _key IN_LIST _groups)
        list(APPEND _groups ${_key})
        set(_group_${_key} "")
      endif()
      list(APPEND _group_${_key} ${_abs})
    else()
      list(APPEND _kept ${_src})
    endif()
  endforeach()
  set(_out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  set(_generated "")
  set(_n 0)
  foreach(_key IN LISTS _groups)
    set(_batch "")
    list(LENGTH _group_${_key} _left)
    foreach(_file IN LISTS _group_${_key})
      list(APPEND _batch ${_file})
      math(EXPR _left "${_left} - 1")
      list(LENGTH _batch _size)
      if(_size GREATER_EQUAL YELN_TEST_BATCH OR _left EQUAL 0)
        set(_out ${_out_dir}/batch_${_n}.cpp)
        add_custom_command(
          OUTPUT ${_out}
          COMMAND ${CMAKE_COMMAND} -DOUT=${_out} "-DFILES=${_batch}" -P ${PROJECT_SOURCE_DIR}/cmake/test_batch.cmake
          DEPENDS ${_batch} ${PROJECT_SOURCE_DIR}/cmake/test_batch.cmake
          VERBATIM)
        # Inside a named namespace, a TEST_F of an anonymous-namespace fixture
        # and a bare EXPECT under an if draw warnings they don't draw at file
        # scope.
        set_source_files_properties(${_out} PROPERTIES COMPILE_OPTIONS "-Wno-subobject-linkage;-Wno-dangling-else")
        list(APPEND _kept ${_out})
        list(APPEND _generated ${_out})
        set(_batch "")
        math(EXPR _n "${_n} + 1")
      endif()
    endforeach()
  endforeach()
  _yeln_detach_generated(${target}_test_batches ${_generated})
  set(${sources_var} ${_kept} PARENT_SCOPE)
endfunction()

# yeln_batch_sources(<target> <sources_var>): with YELN_SOURCE_BATCH above 1,
# a library's sources are compiled that many at a time as one translation
# unit, as the test files are: each module's compile is mostly the engine's
# templates, instantiated once per unit. A batch only takes files that open no
# namespace in common, so the file-local helpers of one module (anonymous
# namespaces, `static` at file scope) never meet another's. A file with
# `using namespace` or `static` at file scope, or an anonymous namespace
# outside any other, is compiled on its own.
set(YELN_SOURCE_BATCH 1 CACHE STRING "Library sources compiled together as one unit (1: each on its own)")
function(yeln_batch_sources target sources_var)
  if(YELN_SOURCE_BATCH LESS 2)
    return()
  endif()
  set(_kept "")
  set(_batches "")
  foreach(_src IN LISTS ${sources_var})
    get_filename_component(_abs ${_src} ABSOLUTE)
    if(NOT _abs MATCHES "\\.cpp$")
      list(APPEND _kept ${_src})
      continue()
    endif()
    file(STRINGS ${_abs} _opens REGEX "^(namespace [A-Za-z_][A-Za-z0-9_:]* *[{]|namespace *[{]|using namespace |extern \"C\")")
    set(_keys "")
    set(_alone FALSE)
    foreach(_line IN LISTS _opens)
      if(_line MATCHES "^namespace ([A-Za-z_][A-Za-z0-9_:]*) *[{]")
        list(APPEND _keys ${CMAKE_MATCH_1})
      elseif(_line MATCHES "^namespace *[{]")
        # Inside a module's namespace it is that module's; before any, global.
        if(NOT _keys)
          set(_alone TRUE)
        endif()
      else()
        set(_alone TRUE)
      endif()
    endforeach()
    if(_alone OR NOT _keys)
      list(APPEND _kept ${_src})
      continue()
    endif()
    list(REMOVE_DUPLICATES _keys)
    # The first batch with room that opens none of this file's namespaces.
    set(_placed "")
    foreach(_b IN LISTS _batches)
      list(LENGTH _files_${_b} _size)
      if(_size GREATER_EQUAL YELN_SOURCE_BATCH)
        continue()
      endif()
      set(_clash FALSE)
      foreach(_k IN LISTS _keys)
        if(_k IN_LIST _keys_${_b})
          set(_clash TRUE)
          break()
        endif()
      endforeach()
      if(NOT _clash)
        set(_placed ${_b})
        break()
      endif()
    endforeach()
    if(_placed STREQUAL "")
      list(LENGTH _batches _placed)
      list(APPEND _batches ${_placed})
      set(_files_${_placed} "")
      set(_keys_${_placed} "")
    endif()
    list(APPEND _files_${_placed} ${_abs})
    list(APPEND _keys_${_placed} ${_keys})
  endforeach()
  set(_out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  set(_generated "")
  foreach(_b IN LISTS _batches)
    set(_out ${_out_dir}/sources_${_b}.cpp)
    add_custom_command(
      OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -DOUT=${_out} "-DFILES=${_files_${_b}}" -P ${PROJECT_SOURCE_DIR}/cmake/source_batch.cmake
      DEPENDS ${_files_${_b}} ${PROJECT_SOURCE_DIR}/cmake/source_batch.cmake
      VERBATIM)
    list(APPEND _kept ${_out})
    list(APPEND _generated ${_out})
  endforeach()
  _yeln_detach_generated(${target}_batches ${_generated})
  set(${sources_var} ${_kept} PARENT_SCOPE)
endfunction()

# Compile options for test and benchmark code only. Most of the test build's
# time is the tests' own units, so the test preset builds them unoptimised and
# without the sanitizer checks that cost them most to compile (vptr,
# alignment, null); what they exercise, the libraries, the tools and the
# client, keeps the build's level and every check.
set(YELN_TEST_CODE_OPTIONS "" CACHE STRING "Extra compile options for test and benchmark targets")

function(yeln_add_tests target)
  if(NOT YELN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "EACH" "SHARDS" "SOURCES;LIBS;OWN;SPLIT" ${ARGN})
  set(_each "")
  if(ARG_EACH)
    foreach(_src IN LISTS ARG_SOURCES)
      get_filename_component(_abs ${_src} ABSOLUTE)
      # A test added to a file is registered at the next build.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_abs})
      file(STRINGS ${_abs} _decls REGEX "^TEST\\([A-Za-z_][A-Za-z0-9_]*, *[A-Za-z_][A-Za-z0-9_]*\\)")
      foreach(_decl IN LISTS _decls)
        string(REGEX REPLACE "^TEST\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\).*" "\\1.\\2" _name "${_decl}")
        if(NOT _name MATCHES "\\.DISABLED_")
          list(APPEND _each ${_name})
        endif()
      endforeach()
    endforeach()
  endif()
  _yeln_batch_test_sources(${target} ARG_SOURCES)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main yeln_build_flags)
  target_compile_options(${target} PRIVATE ${YELN_TEST_CODE_OPTIONS})
  set_property(GLOBAL APPEND PROPERTY YELN_TEST_TARGETS ${target})
  set(_elsewhere ${ARG_OWN} ${ARG_SPLIT} ${_each})
  set(_filter "")
  if(_elsewhere)
    list(JOIN _elsewhere ":" _excluded)
    set(_filter --gtest_filter=-${_excluded})
  endif()
  if(ARG_SHARDS AND ARG_SHARDS GREATER 1)
    math(EXPR _last "${ARG_SHARDS} - 1")
    foreach(_shard RANGE ${_last})
      add_test(NAME ${target}_shard_${_shard} COMMAND ${target} ${_filter})
      # A long binary's shards run for minutes: started among the first.
      set_tests_properties(${target}_shard_${_shard} PROPERTIES TIMEOUT 900 COST 600
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${_shard}")
    endforeach()
  else()
    add_test(NAME ${target} COMMAND ${target} ${_filter})
    set_tests_properties(${target} PROPERTIES TIMEOUT 900)
  endif()
  if(ARG_OWN)
    list(JOIN ARG_OWN ":" _own)
    add_test(NAME ${target}_own COMMAND ${target} --gtest_filter=${_own})
    set_tests_properties(${target}_own PROPERTIES TIMEOUT 900 COST 1000)
  endif()
  set(_part 0)
  foreach(_split IN LISTS ARG_SPLIT)
    math(EXPR _part "${_part} + 1")
    add_test(NAME ${target}_${_part} COMMAND ${target} --gtest_filter=${_split})
    set_tests_properties(${target}_${_part} PROPERTIES TIMEOUT 900 COST 500)
  endforeach()
  foreach(_name IN LISTS _each)
    add_test(NAME ${target}.${_name} COMMAND ${target} --gtest_filter=${_name})
    set_tests_properties(${target}.${_name} PROPERTIES TIMEOUT 900 COST 500)
  endforeach()
endfunction()

# yeln_add_fuzz(<name> SOURCE fuzz.cpp SEEDS seeds.cpp LIBS ...)
# SOURCE defines LLVMFuzzerTestOneInput; SEEDS defines yeln_fuzz_seeds(), the
# small corpus built in code. The normal build links both into <name>_replay,
# a CTest entry that replays every seed plus truncated and bit-flipped copies.
# With YELN_FUZZ (clang) it also builds <name>, a libFuzzer binary.
function(yeln_add_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE;SEEDS" "LIBS" ${ARGN})
  if(YELN_BUILD_TESTS OR YELN_FUZZ)
    # The replay driver is the same for every target: compiled once.
    if(NOT TARGET yeln_fuzz_replay_main)
      add_library(yeln_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/tools/fuzz/replay_main.cpp)
      target_link_libraries(yeln_fuzz_replay_main PRIVATE yeln_build_flags)
    endif()
    add_executable(${name}_replay ${ARG_SOURCE} ${ARG_SEEDS} $<TARGET_OBJECTS:yeln_fuzz_replay_main>)
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS} yeln_build_flags)
    if(YELN_BUILD_TESTS)
      add_test(NAME ${name}_replay COMMAND ${name}_replay)
      set_tests_properties(${name}_replay PROPERTIES TIMEOUT 900)
      set_property(GLOBAL APPEND PROPERTY YELN_FUZZ_REPLAY_TARGETS ${name}_replay)
    endif()
  endif()
  if(YELN_FUZZ)
    add_executable(${name} ${ARG_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} yeln_build_flags)
    set_property(GLOBAL APPEND PROPERTY YELN_FUZZ_TARGETS ${name})
  endif()
endfunction()

# yeln_add_bench(<target> SOURCES ... LIBS ...): a Google Benchmark binary,
# built by the test command but never run by it.
function(yeln_add_bench target)
  if(NOT YELN_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main yeln_build_flags)
  target_compile_options(${target} PRIVATE ${YELN_TEST_CODE_OPTIONS})
  set_property(GLOBAL APPEND PROPERTY YELN_TEST_TARGETS ${target})
endfunction()

# yeln_embed_files(<target> NAMESPACE ns FILES a b ...): compiles the given
# files into a C++ source with one std::span<const std::uint8_t> per file and
# a lookup by file name.
function(yeln_embed_files target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER" "FILES" ${ARGN})
  set(out_cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded.cpp)
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} -DNAMESPACE=${ARG_NAMESPACE} -DHEADER=${ARG_HEADER}
            "-DFILES=${ARG_FILES}" -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${ARG_FILES} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${out_cpp})
  _yeln_detach_generated(${target}_embed ${out_cpp})
endfunction()

# yeln_use_engine_pch(<target> [TESTS]): game targets include the engine's
# public headers in nearly every file, so they get them (and, for a test
# target, GoogleTest) as one precompiled header instead of parsing them again
# in each file. ccache then needs to be told that the header is fine to cache.
function(yeln_use_engine_pch target)
  if(NOT YELN_ENGINE_PCH OR NOT TARGET ${target})
    return()
  endif()
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  set(_headers
    <engine/engine.hpp> <engine/app/core_plugins.hpp> <engine/assets/assets.hpp> <engine/input/input.hpp>
    <engine/transform/transform.hpp> <engine/window/window.hpp> <engine/render/render.hpp>
    <engine/ui/ui.hpp> <engine/log/log.hpp>
    <algorithm> <cstdint> <functional> <map> <memory> <optional> <string> <string_view> <vector>)
  if(ARG_TESTS)
    list(APPEND _headers <gmock/gmock.h> <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fpch-preprocess>)
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endfunction()
