# The options Qt base for Windows is configured with (scripts/build-qt-windows):
# Core, Gui, Widgets and Test as DLLs, the platform plugins and styles, Qt's
# own copies of the image, font and text libraries; no OpenGL, network, SQL,
# printing, D-Bus or Vulkan. The host tools (moc, rcc, uic) come from this
# system's Qt of the same version.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(BUILD_SHARED_LIBS ON CACHE BOOL "")
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
set(QT_BUILD_EXAMPLES OFF CACHE BOOL "")
set(QT_BUILD_TESTS OFF CACHE BOOL "")
set(QT_BUILD_BENCHMARKS OFF CACHE BOOL "")
foreach(feature sql network printsupport opengl dbus tabletevent concurrent xml vulkan
                system_zlib system_pcre2 system_harfbuzz system_freetype system_jpeg
                system_doubleconversion)
  set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()
set(FEATURE_accessibility ON CACHE BOOL "")
