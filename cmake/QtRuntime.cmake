# orva_use_qt_runtime(target): a program of the window. On Windows it links
# the compiler's runtime as a DLL, as Qt's DLLs do, and gets beside it in the
# build folder the DLLs and plugins it loads (Qt's, the compiler's runtime,
# the platform, style and image plugins), so that it runs from there; on
# other systems the system's Qt is found as usual and nothing is copied.
function(orva_use_qt_runtime target)
  if(NOT WIN32)
    return()
  endif()
  set_target_properties(${target} PROPERTIES ORVA_QT_RUNTIME ON)
  # Each folder gets the files once, whatever number of programs it holds.
  get_target_property(folder ${target} BINARY_DIR)
  string(MAKE_C_IDENTIFIER "orva_qt_runtime_${folder}" deploy)
  if(NOT TARGET ${deploy})
    set(runtime)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "The compiler's runtime ${dll} is not found (${found})")
      endif()
      list(APPEND runtime ${found})
    endforeach()
    set(qt ${QT6_INSTALL_PREFIX})
    file(GLOB qt_dlls ${qt}/bin/Qt6*.dll)
    set(commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${runtime} ${qt_dlls} ${folder})
    foreach(kind platforms styles imageformats)
      file(GLOB plugins ${qt}/plugins/${kind}/*.dll)
      if(plugins)
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/${kind}
                             COMMAND ${CMAKE_COMMAND} -E copy_if_different ${plugins} ${folder}/${kind})
      endif()
    endforeach()
    add_custom_target(${deploy} ${commands} COMMENT "Qt's DLLs and plugins beside the programs in ${folder}" VERBATIM)
  endif()
  add_dependencies(${target} ${deploy})
endfunction()
