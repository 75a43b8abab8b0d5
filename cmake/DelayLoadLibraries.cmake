# Windows looks for the DLLs a program imports in the program's own folder
# before the system folder, so a DLL of the same name beside the program (an
# unpacked zip in a Downloads folder) would run inside it. Only the system's
# KnownDLLs are always taken from the system folder, and not the DLLs they
# import in turn (wine's setupapi and user32 import version.dll). So every
# system DLL but kernel32 and the C runtime is imported through a delay-load
# library made here with dlltool: it is loaded at the first call into it,
# after `main` has limited the search to the system folder
# (library_search.h), which its own imports then follow.
#
# orva_delay_load_library(NAME name) makes the imported target
# orva_delay_<name> from the import library lib<name>.a of the compiler: a
# module definition of every function it names, then dlltool's delay-load
# library of it.
find_program(ORVA_DLLTOOL NAMES ${CMAKE_C_LIBRARY_ARCHITECTURE}-dlltool x86_64-w64-mingw32-dlltool dlltool REQUIRED)

function(orva_delay_load_library)
  cmake_parse_arguments(D "" "NAME" "" ${ARGN})
  find_library(ORVA_IMPORT_LIBRARY_${D_NAME} NAMES lib${D_NAME}.a ${D_NAME} REQUIRED)
  set(folder ${CMAKE_BINARY_DIR}/delay-load)
  set(definition ${folder}/${D_NAME}.def)
  set(library ${folder}/lib${D_NAME}_delay.a)
  if(NOT EXISTS ${library} OR ${ORVA_IMPORT_LIBRARY_${D_NAME}} IS_NEWER_THAN ${library})
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${CMAKE_NM} ${ORVA_IMPORT_LIBRARY_${D_NAME}}
                    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "__imp_[A-Za-z0-9_@]+" imports "${symbols}")
    list(TRANSFORM imports REPLACE "^__imp_" "  ")
    list(REMOVE_DUPLICATES imports)
    list(JOIN imports "\n" exports)
    file(WRITE ${definition} "LIBRARY ${D_NAME}.dll\nEXPORTS\n${exports}\n")
    execute_process(COMMAND ${ORVA_DLLTOOL} --input-def ${definition} --dllname ${D_NAME}.dll
                            --output-delaylib ${library}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  add_library(orva_delay_${D_NAME} STATIC IMPORTED GLOBAL)
  set_target_properties(orva_delay_${D_NAME} PROPERTIES IMPORTED_LOCATION ${library})
endfunction()

foreach(name version winhttp bcrypt crypt32 advapi32 ole32 setupapi shell32 ws2_32 user32)
  orva_delay_load_library(NAME ${name})
endforeach()
