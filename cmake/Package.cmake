# The Debian package scripts/package builds with CPack: everything `cmake --install` puts
# under the prefix, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmira-decoder)
set(CPACK_PACKAGE_VENDOR "VELMIRA ground segment")
set(CPACK_PACKAGE_CONTACT "VELMIRA ground segment <velmira-maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Decoder of the VELMIRA satellite's housekeeping telemetry from KISS logs")
set(CPACK_PACKAGE_DESCRIPTION
    "A window to step through, chart and export the decoded beacons (velmira-decoder), its\n\
converter of snapshots (nconvert) and a command-line tool for scripts (velmira-cli).")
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
include(CPack)
