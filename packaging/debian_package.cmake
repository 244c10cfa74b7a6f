# The Debian package of an install, made by `cpack -G DEB` in a build folder: the programs,
# the module in its install location, the private support library, the manual pages, the
# bash completion, and the copyright and changelog Debian wants. Its dependencies are
# computed from the binaries by dpkg-shlibdeps, never written by hand.
#
#   cmake -S . -B build-deb -DCMAKE_INSTALL_PREFIX=/usr ... && cmake --build build-deb
#   cd build-deb && cpack -G DEB        # qzlogs_0.1_amd64.deb

set(QZ_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/qzlogs)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${QZ_DOC_DIR})
set(QZ_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${QZ_CHANGELOG} COPYONLY)
add_custom_command(OUTPUT ${QZ_CHANGELOG}.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${QZ_CHANGELOG}
  DEPENDS ${QZ_CHANGELOG}
  VERBATIM)
add_custom_target(qz_changelog ALL DEPENDS ${QZ_CHANGELOG}.gz)
install(FILES ${QZ_CHANGELOG}.gz DESTINATION ${QZ_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qzlogs)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "qzlogs developers <qzlogs@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "report of this machine's logs, and log store tools")
# The lines after the summary; CPack indents them and writes an empty line as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"qzreport runs a reporter module that gathers one bounded, described item per
log source (the system log store, the kernel's messages, the usual log files,
panic reports and the output of a few system commands) and writes them as
text, JSON, JSON lines or an HTML page.

vek-log appends messages to a native log store or to the systemd journal;
vek-query prints the newest messages of either, selected by their fields.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The module loads ICU when it first formats a date, so no binary names ICU's libraries and
# dpkg-shlibdeps cannot see them: the package of the version the build was made with.
string(REGEX MATCH "^[0-9]+" QZ_ICU_MAJOR "${ICU_VERSION}")
# The same for libcrypto, which the page loads to hash its script.
string(REGEX MATCH "^[0-9]+" QZ_OPENSSL_MAJOR "${OPENSSL_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libicu${QZ_ICU_MAJOR}, libssl${QZ_OPENSSL_MAJOR}")
# dpkg-shlibdeps finds the private support library in the package itself, through the
# programs' run path, so it adds no dependency for it.
include(CPack)
