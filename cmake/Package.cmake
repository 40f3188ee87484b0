# The Debian package scripts/package builds with CPack: everything `cmake --install` puts
# under the prefix, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmira-decoder)
set(CPACK_PACKAGE_VENDOR "VELMIRA ground segment")
set(CPACK_PACKAGE_CONTACT "VELMIRA ground segment <velmira-maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Decoder of the VELMIRA satellite's housekeeping telemetry from KISS logs")
# Lines shorter than 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "A window to step through, chart and export the decoded beacons\n\
(velmira-decoder), its snapshot converter (nconvert) and a command-line tool\n\
for scripts (velmira-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# dpkg-shlibdeps names the Qt and C++ runtime packages the programs link against, so the list
# follows whatever Qt the build used.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt opens windows through a platform plugin that no library links and Debian only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# The package ships the launcher, icons and the KISS log type: the desktop's caches learn of
# them through these packages' triggers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
# Debian's policy: stripped programs, compressed man pages, a copyright file and a changelog
# (added to CPack's tree by DebianPackageFiles.cmake), so that lintian finds no error.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianPackageFiles.cmake)
set(CPACK_VELMIRA_COPYRIGHT ${PROJECT_SOURCE_DIR}/packaging/copyright)
set(CPACK_VELMIRA_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)

# The changelog's date is the release date in RFC 5322's form, "Sun, 13 Dec 2026 00:00:00
# +0000"; its weekday by Zeller's congruence, so that no tool of the build machine is asked.
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" date_ok
    "${VELMIRA_RELEASE_DATE}")
if(NOT date_ok)
    message(FATAL_ERROR "VELMIRA_RELEASE_DATE is not YYYY-MM-DD: ${VELMIRA_RELEASE_DATE}")
endif()
set(year ${CMAKE_MATCH_1})
set(month ${CMAKE_MATCH_2})
set(day ${CMAKE_MATCH_3})
# Without their leading zero, which math() would not read as decimal.
string(REGEX REPLACE "^0" "" month "${month}")
string(REGEX REPLACE "^0" "" day "${day}")
set(z_year ${year})
set(z_month ${month})
if(month LESS 3)
    math(EXPR z_month "${month} + 12")
    math(EXPR z_year "${year} - 1")
endif()
math(EXPR weekday "(${day} + 13 * (${z_month} + 1) / 5 + ${z_year} % 100 + ${z_year} % 100 / 4 \
    + ${z_year} / 400 + 5 * (${z_year} / 100)) % 7")
set(weekdays Sat Sun Mon Tue Wed Thu Fri)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekdays ${weekday} weekday_name)
math(EXPR month_index "${month} - 1")
list(GET months ${month_index} month_name)
set(VELMIRA_CHANGELOG_DATE "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CPACK_VELMIRA_CHANGELOG} @ONLY)

include(CPack)
