# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the tree it has installed, before it makes the
# .deb: adds what Debian's policy asks of every package and that `cmake --install` into a
# prefix of one's own has no use for. The man pages are compressed, and the copyright file
# and the changelog (Debian's format, compressed) go into /usr/share/doc/<package>.
# gzip -n leaves out the name and time, so that the same tree gives the same package.

set(share "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share")
if(NOT IS_DIRECTORY "${share}")
    message(FATAL_ERROR "the package's tree has no ${share}")
endif()

file(GLOB_RECURSE installed "${share}/man/*")
foreach(page IN LISTS installed)
    if(page MATCHES "/man[1-9]/[^/]+\\.[1-9]$")
        execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()

set(doc "${share}/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_VELMIRA_COPYRIGHT}" "${doc}/copyright")
file(COPY_FILE "${CPACK_VELMIRA_CHANGELOG}" "${doc}/changelog")
execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
# Installed files are 0644, whatever the modes in the source tree.
file(CHMOD "${doc}/copyright" "${doc}/changelog.gz"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
