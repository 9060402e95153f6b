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

# yeln_add_tests(<target> SOURCES a.cpp b.cpp LIBS lib1 lib2 [ALONE Suite.Test ...])
# One GoogleTest binary per library, registered as one CTest entry. Tests named
# under ALONE run in an entry of their own, <target>_alone, with nothing else
# running beside it: they measure the real client's frames, and a machine
# loaded by the other entries can starve them.
function(yeln_add_tests target)
  if(NOT YELN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ALONE" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main yeln_build_flags)
  set_property(GLOBAL APPEND PROPERTY YELN_TEST_TARGETS ${target})
  if(ARG_ALONE)
    list(JOIN ARG_ALONE ":" _alone)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 --gtest_filter=-${_alone})
    add_test(NAME ${target}_alone COMMAND ${target} --gtest_brief=1 --gtest_filter=${_alone})
    set_tests_properties(${target}_alone PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
  else()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  endif()
  set_tests_properties(${target} PROPERTIES TIMEOUT 900)
endfunction()

# yeln_add_fuzz(<name> SOURCE fuzz.cpp SEEDS seeds.cpp LIBS ...)
# SOURCE defines LLVMFuzzerTestOneInput; SEEDS defines yeln_fuzz_seeds(), the
# small corpus built in code. The normal build links both into <name>_replay,
# a CTest entry that replays every seed plus truncated and bit-flipped copies.
# With YELN_FUZZ (clang) it also builds <name>, a libFuzzer binary.
function(yeln_add_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE;SEEDS" "LIBS" ${ARGN})
  if(YELN_BUILD_TESTS OR YELN_FUZZ)
    add_executable(${name}_replay ${ARG_SOURCE} ${ARG_SEEDS} ${PROJECT_SOURCE_DIR}/tools/fuzz/replay_main.cpp)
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
