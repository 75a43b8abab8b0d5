# The suites of the Windows build run under wine: CTest starts each test
# program through a small script that gives wine a prefix of the build's own
# (made once, before the first test program is listed) and silences wine's
# debug channels.
#
# Every wine program talks to the prefix's wine server, and the first program
# of a new server starts wine's own services (services.exe, winedevice.exe,
# ...), which keep that program's standard error open for as long as the
# server lives. Had a test program started them, CTest would wait on its
# output until the server ended: with programs running one after another
# that is never, and the test fails on its time-out. So the server is started
# on purpose, by a script that lets a program writing nowhere start the
# services, and told to stay 30 s after its last program, so that the
# programs of a test run find it there. The script runs as a test before
# every other and before each program; when a server runs already it just
# ends.
find_program(ORVA_WINE NAMES wine64 wine HINTS /usr/lib/wine REQUIRED)
get_filename_component(ORVA_WINE_FOLDER ${ORVA_WINE} DIRECTORY)
find_program(ORVA_WINESERVER NAMES wineserver64 wineserver HINTS ${ORVA_WINE_FOLDER} /usr/lib/wine REQUIRED)
set(ORVA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(ORVA_WINE_SERVER_UP ${CMAKE_BINARY_DIR}/wine-server-up)
file(CONFIGURE OUTPUT ${ORVA_WINE_SERVER_UP} CONTENT [[#!/bin/sh
# Starts the wine server of the build's prefix, to stay 30 s after its last
# program, and wine's services with a program that writes nowhere; when a
# server runs already, that one goes on. One caller at a time: the lock's
# descriptor is kept from the server and the services.
export WINEPREFIX="@ORVA_WINE_PREFIX@" WINEDEBUG=-all
exec 9>"@ORVA_WINE_PREFIX@.lock"
flock 9
if "@ORVA_WINESERVER@" -p30 9>&- </dev/null >/dev/null 2>&1; then
  "@ORVA_WINE@" cmd /c exit 9>&- </dev/null >/dev/null 2>&1
fi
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
# ${ORVA_WINE_FIXTURE}); test programs starting side by side would wait on
# each other's start.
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
