# Read by CPack for each of its generators: the setup program is
# orvabsl-<version>-win64-setup.exe beside the zip orvabsl-<version>-win64.zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
