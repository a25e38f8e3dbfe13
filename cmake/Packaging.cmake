# The Debian package: who makes Quorvel, what it says about itself, where
# everything goes and how CPack builds the .deb. Included from the root
# CMakeLists after every subdirectory, so the targets it asks about exist.
include(GNUInstallDirs)

set(QUORVEL_DEVELOPER_NAME "Quorvel Developers"
    CACHE STRING "Who makes Quorvel, as shown in the package and AppStream")
set(QUORVEL_MAINTAINER_EMAIL "developers@quorvel.org"
    CACHE STRING "The package maintainer's mail address")
set(QUORVEL_HOMEPAGE "https://github.com/quorvel/quorvel"
    CACHE STRING "The project's home page")
set(QUORVEL_SCREENSHOT_URL
    "https://raw.githubusercontent.com/quorvel/quorvel/main/docs/screenshot.png"
    CACHE STRING "Where software centres fetch docs/screenshot.png from")
set(QUORVEL_MAINTAINER "${QUORVEL_DEVELOPER_NAME} <${QUORVEL_MAINTAINER_EMAIL}>")
set(QUORVEL_APPSTREAM_ID "io.github.quorvel.Quorvel")
set(QUORVEL_LICENSE_SPDX "MIT")
set(QUORVEL_SUMMARY "Pro-audio hardware check: latency, levels and a live relay")

set(QUORVEL_HAS_PROBE OFF)
if(TARGET quorvel-probe)
  set(QUORVEL_HAS_PROBE ON)
  install(TARGETS quorvel-probe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# One description for the package and the software centre: paragraphs of
# plain text, wrapped as Debian wants them.
file(READ ${PROJECT_SOURCE_DIR}/packaging/description.txt QUORVEL_DESCRIPTION)
if(QUORVEL_HAS_PROBE)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/description-probe.txt _probe_text)
  string(APPEND QUORVEL_DESCRIPTION "\n${_probe_text}")
endif()
string(STRIP "${QUORVEL_DESCRIPTION}" QUORVEL_DESCRIPTION)

add_subdirectory(${PROJECT_SOURCE_DIR}/packaging ${PROJECT_BINARY_DIR}/packaging)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${QUORVEL_DEVELOPER_NAME}")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUORVEL_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QUORVEL_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${QUORVEL_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_QUORVEL_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripLikeDebian.cmake)
# Independent of the umask of whoever builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out for Tahoma, which fonts-wine ships.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine")
# Quorvel lists a JACK server when one runs, and never needs one.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
