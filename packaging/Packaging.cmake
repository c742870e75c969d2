# How Tarnwick is shipped: on Linux a Debian package, on Windows an NSIS installer. Included by the
# top-level CMakeLists.txt after the program's own install rules.

set(_packaging ${CMAKE_CURRENT_LIST_DIR})
set(_generated ${PROJECT_BINARY_DIR}/packaging)
set(_contact "Tarnwick maintainers <maintainers@users.noreply.c-seed-d08d7248.example>")

if(UNIX AND NOT APPLE)
  install(FILES ${_packaging}/app.tarnwick.tarnwick.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Debian wants manual pages and the changelog compressed with `gzip -9n`: no name and no time
  # stamp inside, so every build gives the same bytes. The pages carry the project's version.
  find_program(TARNWICK_GZIP gzip REQUIRED)
  configure_file(${_packaging}/man/tarnwick.1.in ${_generated}/tarnwick.1 @ONLY)
  configure_file(${_packaging}/man/tarnwick-askpass.1.in ${_generated}/tarnwick-askpass.1 @ONLY)
  configure_file(${_packaging}/debian/changelog ${_generated}/changelog COPYONLY)
  set(_compressed)
  foreach(name tarnwick.1 tarnwick-askpass.1 changelog)
    add_custom_command(OUTPUT ${_generated}/${name}.gz
                       COMMAND ${TARNWICK_GZIP} -9nkf ${_generated}/${name}
                       DEPENDS ${_generated}/${name}
                       VERBATIM)
    list(APPEND _compressed ${_generated}/${name}.gz)
  endforeach()
  add_custom_target(tarnwick_packaging_files ALL DEPENDS ${_compressed})
  install(FILES ${_generated}/tarnwick.1.gz ${_generated}/tarnwick-askpass.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The package's own folder, named after the package rather than CMAKE_INSTALL_DOCDIR's "Tarnwick".
  install(FILES ${_generated}/changelog.gz ${_packaging}/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)
elseif(WIN32)
  # The Qt libraries, plugins (platform, styles, TLS) and translations the programs need, found by
  # windeployqt; QCoro's DLLs, which windeployqt does not know, named here.
  if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
    qt_generate_deploy_app_script(TARGET tarnwick OUTPUT_SCRIPT _deploy NO_UNSUPPORTED_PLATFORM_ERROR)
  else()
    qt_generate_deploy_app_script(TARGET tarnwick FILENAME_VARIABLE _deploy NO_UNSUPPORTED_PLATFORM_ERROR)
  endif()
  install(SCRIPT ${_deploy})
  install(IMPORTED_RUNTIME_ARTIFACTS QCoro6::Core QCoro6::Network RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Tarnwick maintainers")
set(CPACK_PACKAGE_CONTACT "${_contact}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tarnwick.app/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop Git client that makes everyday git work clearer")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tarnwick)
set(CPACK_STRIP_FILES ON)
# GPL-3.0-or-later. The installer shows the text before it installs; the Debian package names the
# licence in its copyright file and points to the system's copy of the text instead.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
  set(CPACK_GENERATOR NSIS)
  set(CPACK_PACKAGE_EXECUTABLES tarnwick Tarnwick)
  set(CPACK_NSIS_DISPLAY_NAME Tarnwick)
  set(CPACK_NSIS_PACKAGE_NAME Tarnwick)
  set(CPACK_NSIS_INSTALLED_ICON_NAME bin/tarnwick.exe)
  set(CPACK_NSIS_URL_INFO_ABOUT "${CPACK_PACKAGE_HOMEPAGE_URL}")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # tarnwick_<version>_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries come from the binaries (dpkg-shlibdeps). Besides them: git, which every
  # operation runs (2.24 for what the README promises), and Inter, the interface font, which
  # Qt looks up by name through fontconfig. The Material Icons font is embedded at build time
  # and is no run-time dependency.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "git (>= 1:2.24), fonts-inter")
  # HTTPS for the project search, Qt's own texts in Russian, opening web pages.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, qt6-translations-l10n, xdg-utils")
  # The extended description; CPack puts the summary above it.
  set(CPACK_PACKAGE_DESCRIPTION "Tarnwick opens a local Git repository and shows it on one dashboard: the
current branch with its upstream and ahead/behind counts, the changed files,
the recent commits, the branches, the remotes and the tags. Staging,
committing, pushing, pulling, branching, merging, tagging, rolling back and
cloning are buttons and small dialogs, and a graph shows the commits of all
branches.

Every repository operation is a run of the installed git. The interface is
Russian, with an English mode, in light and dark themes.")
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # Folders in the package are 0755 whatever the umask of the machine that builds it.
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

include(CPack)
