# Fuzz targets.
#
# trevalune_add_fuzz_target(<name> SOURCE <file> CORPUS <folder> [LINK ...])
#
# <file> defines LLVMFuzzerTestOneInput. <folder> holds the checked-in seed
# inputs and every input that once made the target fail; each new failure
# found by a fuzzing run is added there.
#
# - With TREVALUNE_CF_FUZZ (Clang only): the libFuzzer binary <name>, to be
#   run by hand:  <name> <a scratch folder> <folder>. The target
#   trevalune_fuzz_targets builds every one of them (scripts/build-fuzz).
# - In every build with tests, with any compiler: the plain test
#   <name>_replay, run by ctest, which feeds every input of <folder> to the
#   target once; a failed check ends it, as in a fuzzing run.
function(trevalune_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS" "LINK" ${ARGN})
  if(NOT ARG_SOURCE OR NOT ARG_CORPUS)
    message(FATAL_ERROR "trevalune_add_fuzz_target(${name}) needs SOURCE and CORPUS")
  endif()
  get_filename_component(corpus ${ARG_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})

  if(TREVALUNE_CF_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "TREVALUNE_CF_FUZZ needs Clang (libFuzzer)")
    endif()
    add_executable(${name} ${ARG_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    if(NOT TARGET trevalune_fuzz_targets)
      add_custom_target(trevalune_fuzz_targets)
    endif()
    add_dependencies(trevalune_fuzz_targets ${name})
  endif()

  if(TREVALUNE_BUILD_TESTS)
    add_executable(${name}_replay ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzReplay.cpp)
    target_link_libraries(${name}_replay PRIVATE ${ARG_LINK})
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${corpus})
    set_tests_properties(${name}_replay PROPERTIES TIMEOUT 600)
  endif()
endfunction()
