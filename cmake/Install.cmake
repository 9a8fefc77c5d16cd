# cmake --install and the Debian package: the bundle under ORVELLE_INSTALL_DIR, the command
# "zq-orvelle" on the PATH, a desktop entry with its icon, and the polkit action through which the
# launcher starts the application. The settings and the erasure history are shipped as defaults
# under Resources/Defaults; the live files beside them are made when missing and never replaced.
include(GNUInstallDirs)

set(ORVELLE_INSTALL_BUNDLE "${ORVELLE_INSTALL_DIR}/ZQ Orvelle.app")
set(ORVELLE_INSTALL_INNER "${ORVELLE_INSTALL_BUNDLE}/Contents/MacOS/ZQ Orvelle.app")
set(ORVELLE_INSTALL_RESOURCES "${ORVELLE_INSTALL_INNER}/Contents/Resources")
set(ORVELLE_INSTALLED_APP "${ORVELLE_INSTALL_INNER}/Contents/MacOS/ZQ Orvelle")
set(ORVELLE_COMMAND "zq-orvelle")
set(ORVELLE_ICON "zq-orvelle")
set(staging "${CMAKE_BINARY_DIR}/install")
file(MAKE_DIRECTORY "${staging}")

install(TARGETS launcher RUNTIME DESTINATION "${ORVELLE_INSTALL_BUNDLE}/Contents/MacOS")
install(TARGETS orvelle_main RUNTIME DESTINATION "${ORVELLE_INSTALL_INNER}/Contents/MacOS")
install(TARGETS orvelle_net LIBRARY DESTINATION "${ORVELLE_INSTALL_INNER}/Contents/MacOS")
install(TARGETS srm diskutil RUNTIME DESTINATION "${ORVELLE_INSTALL_RESOURCES}")
install(FILES resources/SystemFile.plist resources/EraserHistory.plist DESTINATION "${ORVELLE_INSTALL_RESOURCES}")
install(FILES resources/TamblewickBase.plist "${ORVELLE_DEFAULT_DATABASE}"
        DESTINATION "${ORVELLE_INSTALL_RESOURCES}/Defaults")
install(DIRECTORY resources/UserGuide DESTINATION "${ORVELLE_INSTALL_RESOURCES}")

# The command is a relative link, made when installing, since only then is the prefix known (the
# package's /usr, or another given to cmake --install): it stays right wherever the tree is unpacked.
install(CODE "
  set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(RELATIVE_PATH target \"\${bindir}\" \"${ORVELLE_INSTALL_BUNDLE}/Contents/MacOS/launcher\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${bindir}\")
  file(REMOVE \"\$ENV{DESTDIR}\${bindir}/${ORVELLE_COMMAND}\")
  file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${bindir}/${ORVELLE_COMMAND}\" SYMBOLIC)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${bindir}/${ORVELLE_COMMAND} -> \${target}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${bindir}/${ORVELLE_COMMAND}\")
")
configure_file(resources/desktop/zq-orvelle.desktop.in "${staging}/${ORVELLE_COMMAND}.desktop" @ONLY)
install(FILES "${staging}/${ORVELLE_COMMAND}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
# The menu shows the same artwork as the window's icon and the sidebar's logo.
install(FILES resources/images/app_logo.svg DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${ORVELLE_ICON}.svg")
configure_file(resources/desktop/policy.xml.in "${staging}/policy" @ONLY)
get_filename_component(policy_dir "${ORVELLE_POLKIT_POLICY}" DIRECTORY)
get_filename_component(policy_name "${ORVELLE_POLKIT_POLICY}" NAME)
install(FILES "${staging}/policy" DESTINATION "${policy_dir}" RENAME "${policy_name}")

# The package's documentation as Debian keeps it: the copyright and the compressed changelog.
set(ORVELLE_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/zq-orvelle")
# The manual page of the command beside it.
configure_file(resources/debian/changelog.in "${staging}/changelog" @ONLY)
configure_file(resources/debian/zq-orvelle.1 "${staging}/${ORVELLE_COMMAND}.1" @ONLY)
add_custom_command(OUTPUT "${staging}/changelog.gz" "${staging}/${ORVELLE_COMMAND}.1.gz"
  COMMAND gzip -9 -n -k -f "${staging}/changelog" "${staging}/${ORVELLE_COMMAND}.1"
  DEPENDS "${staging}/changelog" "${staging}/${ORVELLE_COMMAND}.1" VERBATIM)
add_custom_target(orvelle_doc ALL DEPENDS "${staging}/changelog.gz" "${staging}/${ORVELLE_COMMAND}.1.gz")
install(FILES resources/debian/copyright "${staging}/changelog.gz" DESTINATION "${ORVELLE_DOC_DIR}"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES "${staging}/${ORVELLE_COMMAND}.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# What Debian's checks cannot tell apart from a fault, with the reason.
install(FILES resources/debian/lintian-overrides DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
        RENAME zq-orvelle PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

configure_file(cmake/LiveData.cmake.in "${staging}/LiveData.cmake" @ONLY)
install(SCRIPT "${staging}/LiveData.cmake" COMPONENT LiveData)

# The package: its own files only; the live data comes from postinst.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "zq-orvelle")
set(CPACK_PACKAGE_VENDOR "ZQ Orvelle")
set(CPACK_PACKAGE_CONTACT "ZQ Orvelle <support@zq-orvelle.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Erases data beyond recovery and cleans up the computer")
set(CPACK_PACKAGE_DESCRIPTION "ZQ Orvelle erases files, drives and free space beyond recovery, formats\nand copies disks, uninstalls applications, cleans browsers and finds\nduplicate files. It asks for administrator rights through polkit.")
# The bundle and the polkit action have absolute destinations: the staging install must go
# through DESTDIR so that they land in the package, never in this machine's own folders.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "pkexec, xdg-utils, exfatprogs, dosfstools, e2fsprogs, exfat-fuse")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, hicolor-icon-theme")
foreach(script postinst postrm)
  configure_file("resources/debian/${script}.in" "${CMAKE_BINARY_DIR}/debian/${script}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/debian/${script}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
