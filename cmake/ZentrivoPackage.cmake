# The Debian package (cpack -G DEB, scripts/package.sh): the launcher, libLogger.so and
# the CA files in one folder of their own, /opt/zentrivo-launcher, plus a desktop entry
# and the brand icon in the hicolor theme. Configure with -DZENTRIVO_PACKAGE=ON and
# -DZENTRIVO_INSTALL_DIR=opt/zentrivo-launcher; the package installs relative to "/".

set(ZENTRIVO_CA_FILES "" CACHE STRING
    "CA files (*.crt, a ;-list) installed beside the launcher; it trusts exactly these")
option(ZENTRIVO_PACKAGE "Install the desktop entry, icons and package documents too" OFF)

# The launcher takes only names ending in ".crt" beside itself as CA files.
foreach(ca_file IN LISTS ZENTRIVO_CA_FILES)
  if(NOT ca_file MATCHES "\\.crt$" OR NOT EXISTS "${ca_file}")
    message(FATAL_ERROR "ZENTRIVO_CA_FILES: ${ca_file} is no existing *.crt file")
  endif()
endforeach()
install(FILES ${ZENTRIVO_CA_FILES} DESTINATION ${ZENTRIVO_INSTALL_DIR})

set(ZENTRIVO_PACKAGE_NAME zentrivo-launcher)
set(ZENTRIVO_PACKAGE_MAINTAINER "Orvanta Launcher Team <launcher@orvanta.example>")

if(ZENTRIVO_PACKAGE)
  if(IS_ABSOLUTE "${ZENTRIVO_INSTALL_DIR}" OR NOT ZENTRIVO_INSTALL_DIR MATCHES "^opt/")
    message(FATAL_ERROR "ZENTRIVO_PACKAGE needs ZENTRIVO_INSTALL_DIR=opt/<folder>")
  endif()
  if(NOT ZENTRIVO_CA_FILES)
    message(WARNING "ZENTRIVO_CA_FILES is empty: the package's launcher trusts no server")
  endif()
  set(package_files ${CMAKE_BINARY_DIR}/package)
  set(doc_dir usr/share/doc/${ZENTRIVO_PACKAGE_NAME})

  set(ZENTRIVO_PACKAGE_EXEC "/${ZENTRIVO_INSTALL_DIR}/zentrivo-launcher")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/zentrivo-launcher.desktop.in
                 ${package_files}/${ZENTRIVO_PACKAGE_NAME}.desktop @ONLY)
  install(FILES ${package_files}/${ZENTRIVO_PACKAGE_NAME}.desktop
          DESTINATION usr/share/applications)
  foreach(size 48 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/res/icons/zentrivo-launcher-${size}.png
            DESTINATION usr/share/icons/hicolor/${size}x${size}/apps
            RENAME ${ZENTRIVO_PACKAGE_NAME}.png)
  endforeach()

  # The font licence text as a copyright-file paragraph: one leading blank, "." for an
  # empty line.
  file(STRINGS ${CMAKE_SOURCE_DIR}/res/OrvantaTesselLatin-500.LICENSE.txt ofl_lines)
  list(FIND ofl_lines "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007" ofl_start)
  math(EXPR ofl_start "${ofl_start} - 1")
  list(SUBLIST ofl_lines ${ofl_start} -1 ofl_lines)
  set(ZENTRIVO_PACKAGE_OFL_TEXT "")
  foreach(line IN LISTS ofl_lines)
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND ZENTRIVO_PACKAGE_OFL_TEXT " ${line}\n")
  endforeach()
  string(STRIP "${ZENTRIVO_PACKAGE_OFL_TEXT}" ZENTRIVO_PACKAGE_OFL_TEXT)
  set(ZENTRIVO_PACKAGE_OFL_TEXT " ${ZENTRIVO_PACKAGE_OFL_TEXT}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/copyright.in ${package_files}/copyright @ONLY)
  install(FILES ${package_files}/copyright DESTINATION ${doc_dir})

  # A version without a Debian revision makes a native package: its changelog is
  # changelog.gz, compressed without a time stamp.
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/changelog.in ${package_files}/changelog @ONLY)
  execute_process(COMMAND gzip -9nc ${package_files}/changelog
                  OUTPUT_FILE ${package_files}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${package_files}/changelog.gz DESTINATION ${doc_dir})

  install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/lintian-overrides
          DESTINATION usr/share/lintian/overrides RENAME ${ZENTRIVO_PACKAGE_NAME})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZENTRIVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvanta")
set(CPACK_PACKAGE_CONTACT "${ZENTRIVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher for the Orvanta Zentrivo SSD tool")
set(CPACK_PACKAGE_DESCRIPTION
    "Zentrivo Launcher finds out whether Orvanta Zentrivo is installed and which
version, asks the maker's policy server for the current version and offers to
start, download or update the tool. A download is verified against its SHA-256
digest before the installer is unpacked and started.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded by name at the first download (platform/linux/curl_library.h), so
# dpkg-shlibdeps does not see it; curl_multi_poll and CURLOPT_PROTOCOLS_STR need 7.85.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
# libLogger.so is loaded by name at run time; dpkg-shlibdeps must find it beside the program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
