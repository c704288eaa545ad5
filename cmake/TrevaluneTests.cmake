# Test helpers.
#
# Every test gets folders of its own inside the build tree for the XDG
# locations, TMPDIR and XDG_RUNTIME_DIR (mode 0700), so tests never touch the
# user's real data and can run in parallel.
function(_trevalune_test_env name out_var)
  set(root ${PROJECT_BINARY_DIR}/testenv/${name})
  foreach(sub data config cache tmp runtime)
    file(MAKE_DIRECTORY ${root}/${sub})
  endforeach()
  file(CHMOD ${root}/runtime ${root}/tmp DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(${out_var}
      "XDG_DATA_HOME=${root}/data"
      "XDG_CONFIG_HOME=${root}/config"
      "XDG_CACHE_HOME=${root}/cache"
      "TMPDIR=${root}/tmp"
      "XDG_RUNTIME_DIR=${root}/runtime"
      PARENT_SCOPE)
endfunction()

# CMake 3.25 keeps only the first ENVIRONMENT entry of a list given to
# set_tests_properties, so each variable is set through its own keyword.
function(_trevalune_set_env test)
  foreach(entry ${ARGN})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${entry}")
  endforeach()
endfunction()

# trevalune_add_qt_test(<name> SOURCES ... [LINK ...])
# A Qt Test executable over the application libraries, run headless.
function(trevalune_add_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LINK})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  _trevalune_test_env(${name} env)
  _trevalune_set_env(${name} ${env} "QT_QPA_PLATFORM=offscreen" "QT_QPA_FONTDIR=/usr/share/fonts/truetype/dejavu")
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# trevalune_add_gtest(<name> SOURCES ... [LINK ...])
# A GoogleTest executable, run as one ctest test (no discovery at build time).
function(trevalune_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${ARG_LINK})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  _trevalune_test_env(${name} env)
  _trevalune_set_env(${name} ${env})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# trevalune_test_holds_database(<name>)
# The test runs tests/support/hold_database, another program that holds a
# lock on a database file (tests/support/DatabaseHolder.h).
function(trevalune_test_holds_database name)
  add_dependencies(${name} hold_database)
  target_compile_definitions(${name} PRIVATE TREVALUNE_HOLD_DATABASE="$<TARGET_FILE:hold_database>")
endfunction()
