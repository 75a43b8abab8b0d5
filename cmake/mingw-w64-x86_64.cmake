# Cross build for 64-bit Windows with Debian's MinGW-w64 (scripts/build-windows).
# The POSIX-threads flavour of the compiler: the several-ports run uses
# std::thread. Programs link the compiler's runtime statically (the top
# CMakeLists.txt), except those of the window, which link it as Qt's DLLs do.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVA_MINGW_TRIPLET}-windres)

# Qt for Windows (scripts/build-qt-windows) lies outside the compiler's folder:
# its folder is a find root as well.
set(ORVA_QT_WINDOWS_PREFIX "" CACHE PATH "Qt 6 for Windows (MinGW-w64), for the window")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVA_QT_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${ORVA_MINGW_TRIPLET} ${ORVA_QT_WINDOWS_PREFIX})
if(ORVA_QT_WINDOWS_PREFIX)
  list(APPEND CMAKE_PREFIX_PATH ${ORVA_QT_WINDOWS_PREFIX})
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The cross compiler crashes on the suites' precompiled GoogleTest headers:
# each suite compiles them itself.
set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
