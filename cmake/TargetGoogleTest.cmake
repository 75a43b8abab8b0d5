# GoogleTest built for the target from Debian's sources (the packaged
# libraries are the build machine's); its build names the targets the suites
# link (GTest::gtest, GTest::gtest_main, GTest::gmock).
set(ORVA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ORVA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
