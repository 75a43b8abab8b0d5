# The DLLs Windows programs and plugins need beside them, found from what
# each file imports (objdump -p) and followed through every DLL found: a DLL
# in one of the given folders (Qt's, the compiler's runtime) is carried with
# the programs; one the system provides (an API set, or a DLL the MinGW-w64
# runtime has an import library for) is left to the system; any other stops
# the packaging, since the program would not start without it.
#
#   orva_program_dlls(<var> OBJDUMP <tool> SYSTEM_LIBRARIES <folder>
#                     FOLDERS <folder>... FILES <program or plugin>...)
#
# Sets <var> to the paths of the DLLs to carry. Included by the install step,
# which runs with no policies set.
cmake_policy(VERSION 3.25)
function(orva_program_dlls var)
  cmake_parse_arguments(D "" "OBJDUMP;SYSTEM_LIBRARIES" "FOLDERS;FILES" ${ARGN})
  # Windows finds a DLL by its name in any letter case; the first folder
  # holding a name is the one it is taken from.
  set(names)
  set(paths)
  foreach(folder IN LISTS D_FOLDERS)
    file(GLOB dlls LIST_DIRECTORIES false ${folder}/*.dll ${folder}/*.DLL)
    foreach(dll IN LISTS dlls)
      get_filename_component(name ${dll} NAME)
      string(TOLOWER ${name} name)
      if(NOT name IN_LIST names)
        list(APPEND names ${name})
        list(APPEND paths ${dll})
      endif()
    endforeach()
  endforeach()
  file(GLOB system_libraries LIST_DIRECTORIES false RELATIVE ${D_SYSTEM_LIBRARIES} ${D_SYSTEM_LIBRARIES}/lib*.a)
  string(TOLOWER "${system_libraries}" system_libraries)

  set(queue ${D_FILES})
  set(seen)
  set(carried)
  set(missing)
  while(queue)
    list(POP_FRONT queue file)
    execute_process(COMMAND ${D_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Cannot read what ${file} imports")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
      string(REGEX REPLACE "^DLL Name: *" "" import "${import}")
      string(STRIP "${import}" import)
      string(TOLOWER "${import}" name)
      if(name IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${name})
      list(FIND names ${name} at)
      if(at GREATER_EQUAL 0)
        list(GET paths ${at} path)
        list(APPEND carried ${path})
        list(APPEND queue ${path})
        continue()
      endif()
      string(REGEX REPLACE "\\.dll$" "" base "${name}")
      if(name MATCHES "^(api|ext)-ms-" OR "lib${base}.a" IN_LIST system_libraries)
        continue()
      endif()
      list(APPEND missing "${import} (imported by ${file})")
    endforeach()
  endwhile()
  if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "DLLs the programs need are found nowhere:\n  ${missing}")
  endif()
  set(${var} ${carried} PARENT_SCOPE)
endfunction()
