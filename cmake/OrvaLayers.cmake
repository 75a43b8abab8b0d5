# orva_add_test(NAME name SOURCES ... LIBS ...)
# Builds one GoogleTest suite and registers its cases with CTest.
function(orva_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  # The GoogleTest headers are compiled once, in the test support library.
  target_precompile_headers(${T_NAME} REUSE_FROM orva_test_support)
  # Each case carries its suite's name as a label, so a stage can run chosen
  # suites; under wine it needs the wine server started first. A case of a
  # parameterised suite is named by its case name or number, never by its
  # parameter's bytes (which change from build to build).
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 120 LABELS ${T_NAME} ${ORVA_WINE_FIXTURE})
  if(TARGET orva_wine_prefix)
    # Listing the cases runs the program under wine.
    add_dependencies(${T_NAME} orva_wine_prefix)
  endif()
endfunction()
