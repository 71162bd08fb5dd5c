# viewer_test(NAME SOURCES ... [LIBS ...]): a GoogleTest program whose cases
# CTest discovers one by one. Tests run from their own build folder and never
# need a display or the outside network. A test sees tests/ (its own folder,
# spelled from tests/, and tests/support) and the headers of what it links.
find_package(GTest REQUIRED)
include(GoogleTest)

function(viewer_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE viewer_flags ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VIEWER_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VIEWER_TEST_SUPPORT_DIR="${PROJECT_SOURCE_DIR}/tests/support")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
