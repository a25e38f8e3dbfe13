# The Windows downloads: an installer (NSIS) and a portable zip, both with
# Quorvel.exe and quorvel-probe.exe (statically linked, no DLL beside
# them), the README and the licence at the top. Included from the root
# CMakeLists after every subdirectory, so the targets it asks about exist.
if(TARGET quorvel-probe)
  install(TARGETS quorvel-probe RUNTIME DESTINATION .)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION .)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Quorvel)
set(CPACK_PACKAGE_VENDOR Quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Pro-audio hardware check: latency, levels and a live relay")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quorvel)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quorvel)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The Start-menu entry: Quorvel.exe as "Quorvel".
set(CPACK_PACKAGE_EXECUTABLES Quorvel Quorvel)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# Debian's makensis makes a 32-bit installer unless told otherwise, and a
# 64-bit Windows without its 32-bit layer (wine64 here) runs none.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# Also the Start-menu folder's name.
set(CPACK_NSIS_PACKAGE_NAME Quorvel)
set(CPACK_NSIS_DISPLAY_NAME "Quorvel")
set(CPACK_NSIS_INSTALLED_ICON_NAME Quorvel.exe)
set(CPACK_NSIS_MUI_ICON ${QUORVEL_ICON})
set(CPACK_NSIS_MUI_UNIICON ${QUORVEL_ICON})
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# Each generator names its file: the installer "-setup.exe", the zip plain.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageFileNames.cmake)
include(CPack)
