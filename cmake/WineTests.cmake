# The suites of the Windows build run under wine: CTest starts each test
# program through a small script that gives wine a prefix of the build's own
# (made once, before the first test program is listed) and silences wine's
# debug channels.
find_program(ORVA_WINE NAMES wine64 wine HINTS /usr/lib/wine REQUIRED)
get_filename_component(ORVA_WINE_FOLDER ${ORVA_WINE} DIRECTORY)
find_program(ORVA_WINESERVER NAMES wineserver64 wineserver HINTS ${ORVA_WINE_FOLDER} /usr/lib/wine REQUIRED)
set(ORVA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(ORVA_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
file(CONFIGURE OUTPUT ${ORVA_WINE_RUN} CONTENT [[#!/bin/sh
# Runs a Windows program of this build under wine, in the build's own prefix.
export WINEPREFIX="@ORVA_WINE_PREFIX@" WINEDEBUG=-all
exec "@ORVA_WINE@" "$@"
]] @ONLY)
file(CHMOD ${ORVA_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVA_WINE_RUN})

# Making a prefix takes a while (about 16 s); every test program depends on it.
add_custom_command(
  OUTPUT ${ORVA_WINE_PREFIX}/system.reg
  COMMAND ${ORVA_WINE_RUN} wineboot --init
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ORVA_WINE_PREFIX} ${ORVA_WINESERVER} -w
  COMMENT "Making the wine prefix"
  VERBATIM
)
add_custom_target(orva_wine_prefix DEPENDS ${ORVA_WINE_PREFIX}/system.reg)
