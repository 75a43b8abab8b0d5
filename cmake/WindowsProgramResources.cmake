# What Windows shows about a program of the updater, compiled into the
# program: a version resource (the build's version as four numbers, the
# maker, the product, what the program is), the updater's icon made from
# packaging/orvabsl.svg, and an application manifest (the Windows versions the
# program is made for, so that the system reports its true version to it; the
# common controls 6; for the window, per-monitor DPI awareness).
enable_language(RC)

# The build's version as Windows writes it: four numbers, missing ones 0.
set(ORVA_FILE_VERSION_NUMBERS)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND ORVA_FILE_VERSION_NUMBERS 0)
  else()
    list(APPEND ORVA_FILE_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN ORVA_FILE_VERSION_NUMBERS "." ORVA_FILE_VERSION)
list(JOIN ORVA_FILE_VERSION_NUMBERS "," ORVA_FILE_VERSION_COMMAS)

# The icon, in the sizes Explorer, the Start menu and the title bar take.
find_program(ORVA_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ORVA_ICOTOOL icotool REQUIRED)
set(ORVA_PROGRAM_ICON ${CMAKE_BINARY_DIR}/windows-resources/orvabsl.ico)
set(icon_svg ${PROJECT_SOURCE_DIR}/packaging/orvabsl.svg)
set(icon_commands)
set(icon_images)
foreach(size 16 24 32 48 256)
  set(png ${CMAKE_BINARY_DIR}/windows-resources/orvabsl-${size}.png)
  list(APPEND icon_commands COMMAND ${ORVA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg})
  # The largest one is kept as PNG, as Windows expects from 256 pixels on.
  if(size EQUAL 256)
    list(APPEND icon_images --raw=${png})
  else()
    list(APPEND icon_images ${png})
  endif()
endforeach()
add_custom_command(OUTPUT ${ORVA_PROGRAM_ICON}
  ${icon_commands}
  COMMAND ${ORVA_ICOTOOL} -c -o ${ORVA_PROGRAM_ICON} ${icon_images}
  DEPENDS ${icon_svg}
  COMMENT "Making the program icon from orvabsl.svg"
  VERBATIM)
add_custom_target(orva_program_icon DEPENDS ${ORVA_PROGRAM_ICON})

# orva_windows_program_resources(TARGET target DESCRIPTION text [WINDOW])
# Compiles the resources into `target`, whose file description is `text`;
# WINDOW marks a program that shows windows.
function(orva_windows_program_resources)
  cmake_parse_arguments(R "WINDOW" "TARGET;DESCRIPTION" "" ${ARGN})
  set(ORVA_PROGRAM_NAME ${R_TARGET})
  set(ORVA_PROGRAM_DESCRIPTION ${R_DESCRIPTION})
  set(ORVA_MANIFEST_WINDOW_SETTINGS "")
  if(R_WINDOW)
    # Qt draws at each monitor's own scale: it asks for the same awareness
    # when the manifest names none.
    string(CONCAT ORVA_MANIFEST_WINDOW_SETTINGS
      "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
      "    <windowsSettings>\n"
      "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
      "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>\n"
      "    </windowsSettings>\n"
      "  </application>\n")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/windows-resources/${R_TARGET})
  set(ORVA_PROGRAM_MANIFEST ${folder}/program.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${ORVA_PROGRAM_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${folder}/program.rc @ONLY)
  set_source_files_properties(${folder}/program.rc PROPERTIES
    OBJECT_DEPENDS "${ORVA_PROGRAM_ICON};${ORVA_PROGRAM_MANIFEST}")
  target_sources(${R_TARGET} PRIVATE ${folder}/program.rc)
  # For the check of what the file states (tests/wine).
  set_target_properties(${R_TARGET} PROPERTIES ORVA_FILE_DESCRIPTION "${R_DESCRIPTION}" ORVA_SHOWS_WINDOWS "${R_WINDOW}")
  add_dependencies(${R_TARGET} orva_program_icon)
endfunction()
