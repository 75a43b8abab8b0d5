# The header-only libraries the cross build takes from the build machine:
# nlohmann-json and CLI11. Their packaged CMake files would put the build
# machine's whole include folder on the compiler's path, where the system
# headers of Linux would shadow the target's. Instead each target sees its own
# header folder only, through a folder of links in the build tree, and every
# find_package() of them finds these targets first.
set(ORVA_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${ORVA_HOST_HEADERS})

# orva_host_header_library(<package> <target> <header folder below /usr/include>)
function(orva_host_header_library package target folder)
  file(CREATE_LINK /usr/include/${folder} ${ORVA_HOST_HEADERS}/${folder} SYMBOLIC)
  string(TOLOWER ${package} config_name)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${config_name}-config.cmake
"if(NOT TARGET ${target})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ORVA_HOST_HEADERS})
endif()
")
endfunction()

orva_host_header_library(nlohmann_json nlohmann_json::nlohmann_json nlohmann)
orva_host_header_library(CLI11 CLI11::CLI11 CLI)
