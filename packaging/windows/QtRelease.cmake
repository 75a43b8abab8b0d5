# What the window adds to the Windows release: the Qt plugins it loads, in
# the folders Qt looks for them beside the program; Qt's DLL folder, where
# the DLLs the programs and plugins import are found; and Qt's licence texts
# with where its source comes from. Included by packaging/windows.

# The plugins: the Windows integration (the window on a desktop), the
# offscreen one (the window started without a desktop, as the tests do) and
# Windows' own style. Folder beside the program, then Qt's target.
set(qt_plugins
  platforms Qt6::QWindowsIntegrationPlugin
  platforms Qt6::QOffscreenIntegrationPlugin
  styles Qt6::QWindowsVistaStylePlugin
)
while(qt_plugins)
  list(POP_FRONT qt_plugins folder plugin)
  if(NOT TARGET ${plugin})
    message(FATAL_ERROR "The Qt for Windows found has no ${plugin}, which the window loads")
  endif()
  install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${folder})
  list(APPEND plugin_files $<TARGET_FILE:${plugin}>)
endwhile()
list(APPEND dll_folders $<TARGET_FILE_DIR:Qt6::Core>)

# Qt is used under the LGPL 3, which builds on the GPL 3; Debian's copyright
# file lists the libraries Qt carries inside its DLLs with their licences.
# Beside them: where Qt's source comes from (the Debian source package
# scripts/build-qt-windows names), the one change made to it and the options
# it was configured with.
set(qt_licences
  ${QT6_INSTALL_PREFIX}/LICENSES/LGPL-3.0-only.txt qt-LGPL-3.0-only.txt
  ${QT6_INSTALL_PREFIX}/LICENSES/GPL-3.0-only.txt qt-GPL-3.0-only.txt
  ${QT6_INSTALL_PREFIX}/LICENSES/debian-copyright qt-debian-copyright.txt
  ${PROJECT_SOURCE_DIR}/cmake/qt-windows/qwindowswindow.patch qt-qwindowswindow.patch
  ${PROJECT_SOURCE_DIR}/cmake/qt-windows/options.cmake qt-options.cmake
)
while(qt_licences)
  list(POP_FRONT qt_licences text name)
  if(NOT EXISTS ${text})
    message(FATAL_ERROR "${text}, which the Windows release carries, is missing")
  endif()
  install(FILES ${text} DESTINATION licenses RENAME ${name})
endwhile()
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/build-qt-windows ORVA_QT_DEBIAN_SOURCE_VERSION
  REGEX "^debian_version=" LIMIT_COUNT 1)
string(REGEX REPLACE "^debian_version=" "" ORVA_QT_DEBIAN_SOURCE_VERSION "${ORVA_QT_DEBIAN_SOURCE_VERSION}")
if(NOT ORVA_QT_DEBIAN_SOURCE_VERSION MATCHES "^${Qt6_VERSION}\\+")
  message(FATAL_ERROR "The Qt for Windows found is ${Qt6_VERSION}, but scripts/build-qt-windows "
    "names the source of Qt \"${ORVA_QT_DEBIAN_SOURCE_VERSION}\"")
endif()
string(REPLACE "+" "%2B" ORVA_QT_DEBIAN_SOURCE_VERSION_URL ${ORVA_QT_DEBIAN_SOURCE_VERSION})
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/qt-source.txt.in ${CMAKE_CURRENT_BINARY_DIR}/qt-source.txt @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt-source.txt DESTINATION licenses)
