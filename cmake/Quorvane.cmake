# The assembled bundle: build/Quorvane.app with Info.json and Resources/.
set(QUORVANE_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Quorvane.app")
set(QUORVANE_RESOURCES_DIR "${QUORVANE_BUNDLE_DIR}/Resources")

# quorvane_test(<folder>): one GoogleTest executable per folder, run by CTest inside the test session.
function(quorvane_test folder)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  set(target test_${folder})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    QUORVANE_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    QUORVANE_DATA_DIR="${QUORVANE_DATA_DIR}")
  add_dependencies(${target} bundle)
  add_test(NAME ${folder} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${folder} PROPERTIES
    ENVIRONMENT "QUORVANE_BUNDLE=${QUORVANE_BUNDLE_DIR};QT_QPA_PLATFORM=xcb"
    TIMEOUT 900)
endfunction()
