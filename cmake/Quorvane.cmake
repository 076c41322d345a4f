# The assembled bundle: build/Quorvane.app with Info.json and Resources/.
set(QUORVANE_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Quorvane.app")
set(QUORVANE_RESOURCES_DIR "${QUORVANE_BUNDLE_DIR}/Resources")

# quorvane_library(<folder>): the folder's static library quorvane_<folder>, from every .cpp in it
# but main.cpp.
# Link what it needs with target_link_libraries(quorvane_<folder> ...) after the call.
function(quorvane_library folder)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(quorvane_${folder} STATIC ${sources})
  target_include_directories(quorvane_${folder} PUBLIC "${CMAKE_SOURCE_DIR}")
endfunction()

# quorvane_test(<folder> LIBS ... [EXCLUDE file...]): one GoogleTest executable per folder, from
# every .cpp in tests/<folder> but the excluded ones, run by CTest inside the test session.
function(quorvane_test folder)
  cmake_parse_arguments(T "" "" "LIBS;EXCLUDE" ${ARGN})
  set(target test_${folder})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(excluded ${T_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    QUORVANE_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    QUORVANE_DATA_DIR="${QUORVANE_DATA_DIR}")
  add_dependencies(${target} bundle)
  add_test(NAME ${folder} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${folder} PROPERTIES
    ENVIRONMENT "QUORVANE_BUNDLE=${QUORVANE_BUNDLE_DIR};QT_QPA_PLATFORM=xcb"
    TIMEOUT 1800)
  # Suites with a QApplication share one X display, clipboard and sound server: one at a time.
  if("quorvane_test_support" IN_LIST T_LIBS)
    set_tests_properties(${folder} PROPERTIES RESOURCE_LOCK desktop)
  endif()
endfunction()
