# The suites of the Windows build run under wine: CTest starts each test
# program through a small script that gives wine a prefix of the build's own
# (made once, before the first test program is listed) and silences wine's
# debug channels.
#
# Every wine program talks to the prefix's wine server. One that wine starts
# by itself ends a moment after its last program, and a program that starts
# in that moment finds it going away: its connection is reset, or it waits
# for ever. So the server is started on purpose, to stay 30 s after its last
# program: by a test that runs before every other (programs starting side by
# side would each try to start it), and by the script before each program
# (when a server runs already, that call just ends). The programs of a test
# run, one after another or side by side, all find it there.
find_program(ORVA_WINE NAMES wine64 wine HINTS /usr/lib/wine REQUIRED)
get_filename_component(ORVA_WINE_FOLDER ${ORVA_WINE} DIRECTORY)
find_program(ORVA_WINESERVER NAMES wineserver64 wineserver HINTS ${ORVA_WINE_FOLDER} /usr/lib/wine REQUIRED)
set(ORVA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(ORVA_WINE_SERVER_UP ${CMAKE_BINARY_DIR}/wine-server-up)
file(CONFIGURE OUTPUT ${ORVA_WINE_SERVER_UP} CONTENT [[#!/bin/sh
# Starts the wine server of the build's prefix, to stay 30 s after its last
# program; when one runs already, that one goes on.
WINEPREFIX="@ORVA_WINE_PREFIX@" "@ORVA_WINESERVER@" -p30 </dev/null >/dev/null 2>&1
exit 0
]] @ONLY)
set(ORVA_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
file(CONFIGURE OUTPUT ${ORVA_WINE_RUN} CONTENT [[#!/bin/sh
# Runs a Windows program of this build under wine, in the build's own prefix.
"@ORVA_WINE_SERVER_UP@"
export WINEPREFIX="@ORVA_WINE_PREFIX@" WINEDEBUG=-all
exec "@ORVA_WINE@" "$@"
]] @ONLY)
foreach(script ${ORVA_WINE_SERVER_UP} ${ORVA_WINE_RUN})
  file(CHMOD ${script} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVA_WINE_RUN})

# Every test under wine needs the server started first (FIXTURES_REQUIRED
# ${ORVA_WINE_FIXTURE}).
add_test(NAME wine_server_up COMMAND ${ORVA_WINE_SERVER_UP})
set_tests_properties(wine_server_up PROPERTIES FIXTURES_SETUP wine_server)
set(ORVA_WINE_FIXTURE FIXTURES_REQUIRED wine_server)

# Making a prefix takes a while (about 16 s); every test program depends on it.
add_custom_command(
  OUTPUT ${ORVA_WINE_PREFIX}/system.reg
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ORVA_WINE_PREFIX} WINEDEBUG=-all ${ORVA_WINE} wineboot --init
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ORVA_WINE_PREFIX} ${ORVA_WINESERVER} -w
  COMMENT "Making the wine prefix"
  VERBATIM
)
add_custom_target(orva_wine_prefix DEPENDS ${ORVA_WINE_PREFIX}/system.reg)
