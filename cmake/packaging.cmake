# Installing Skelvar like any other desktop program: the three programs, the
# menu entry, the file types, the icons, the software centre entry, the man
# pages, the bash completion and the thumbnailer entry; and the Debian
# package of them all (CPack, run by scripts/package). `cmake --install`
# installs the same files. Included by the top CMakeLists.txt.
#
# The man pages and the completion are made at build time by the programs
# themselves (their --help, and skelvar-cli's own command tree), so they never
# disagree with the programs. docs/packaging.md says more.

include(GNUInstallDirs)

# The project has no public home yet: these name the reserved example domain
# until it has one. The software centre entry and the package take them from
# here.
set(SKELVAR_HOMEPAGE "https://skelvar.example/" CACHE STRING "The project's home page, ending in /")
set(SKELVAR_APP_ID "example.skelvar.Skelvar" CACHE STRING "The software centre id: the home's domain reversed")
set(SKELVAR_MAINTAINER "Skelvar maintainers <maintainers@users.noreply.c-seed-b9c47514.example>"
    CACHE STRING "The package's maintainer")
# The day this version came out: bump it with project()'s VERSION.
set(SKELVAR_RELEASE_DATE "2026-12-13")

set(skelvar_share ${CMAKE_BINARY_DIR}/share)
set(skelvar_docdir ${CMAKE_INSTALL_DATADIR}/doc/skelvar)
set(make_doc ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/cmake/make_doc.cmake)

# ---- programs, file types, thumbnails ----

# Linked as Debian links its own programs: every symbol bound at start, so
# the whole relocation table can be made read-only.
foreach(program skelvar skelvar-cli skelvar-thumbnailer)
  if(TARGET ${program})
    target_link_options(${program} PRIVATE -Wl,-z,relro,-z,now)
  endif()
endforeach()

install(TARGETS skelvar-cli skelvar-thumbnailer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/skelvar-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME skelvar.xml)
install(FILES ${CMAKE_SOURCE_DIR}/data/skelvar.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)

# ---- the editor: menu entry, icons, software centre ----

set(skelvar_doc_outputs "")
if(TARGET skelvar)
  install(TARGETS skelvar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/data/skelvar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  configure_file(${CMAKE_SOURCE_DIR}/data/skelvar.metainfo.xml.in
                 ${skelvar_share}/metainfo/${SKELVAR_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${skelvar_share}/metainfo/${SKELVAR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icon is drawn once, as SVG; the sizes menus and file managers ask
  # for are rendered from it.
  install(FILES ${CMAKE_SOURCE_DIR}/data/skelvar.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  find_program(SKELVAR_RSVG_CONVERT rsvg-convert)
  if(SKELVAR_RSVG_CONVERT)
    foreach(px 16 22 24 32 48 64 128 256 512)
      set(icon ${skelvar_share}/icons/hicolor/${px}x${px}/apps/skelvar.png)
      add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${skelvar_share}/icons/hicolor/${px}x${px}/apps
        COMMAND ${SKELVAR_RSVG_CONVERT} -w ${px} -h ${px} -o ${icon} ${CMAKE_SOURCE_DIR}/data/skelvar.svg
        DEPENDS ${CMAKE_SOURCE_DIR}/data/skelvar.svg VERBATIM)
      list(APPEND skelvar_doc_outputs ${icon})
      install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${px}x${px}/apps)
    endforeach()
  else()
    message(STATUS "rsvg-convert not found: only the SVG icon is installed (scripts/setup installs it)")
  endif()
endif()

# ---- man pages and completion, from the programs ----

find_program(SKELVAR_HELP2MAN help2man)
if(SKELVAR_HELP2MAN)
  set(man_dir ${skelvar_share}/man/man1)
  # skelvar-cli's page holds every command with its arguments and options
  # (the COMMANDS section comes from its command tree).
  set(man_pages skelvar-cli "the command-line companion of the Skelvar ship model editor" "--help-man"
                skelvar-thumbnailer "pictures of Skelvar's ship files and textures for file managers" "")
  if(TARGET skelvar)
    list(APPEND man_pages skelvar "editor of the ship models of Farstead and Farstead:Riftfall" "")
  endif()
  while(man_pages)
    list(POP_FRONT man_pages program name include_from)
    set(page ${man_dir}/${program}.1.gz)
    set(include_arg "")
    if(include_from)
      set(include_arg "-DINCLUDE_FROM=${include_from}")
    endif()
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -DKIND=man -DPROGRAM=$<TARGET_FILE:${program}> "-DNAME=${name}" ${include_arg}
              -DOUTPUT=${page} -P ${CMAKE_SOURCE_DIR}/cmake/make_doc.cmake
      DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/make_doc.cmake VERBATIM)
    list(APPEND skelvar_doc_outputs ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endwhile()
else()
  message(STATUS "help2man not found: no man pages are made (scripts/setup installs it)")
endif()

set(completion ${skelvar_share}/bash-completion/completions/skelvar-cli)
add_custom_command(OUTPUT ${completion}
  COMMAND ${CMAKE_COMMAND} -DKIND=output -DPROGRAM=$<TARGET_FILE:skelvar-cli> "-DARGS=completion bash"
          -DOUTPUT=${completion} -P ${CMAKE_SOURCE_DIR}/cmake/make_doc.cmake
  DEPENDS skelvar-cli ${CMAKE_SOURCE_DIR}/cmake/make_doc.cmake VERBATIM)
list(APPEND skelvar_doc_outputs ${completion})
install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# ---- the package's own documents ----

execute_process(COMMAND date -u -R -d "${SKELVAR_RELEASE_DATE}" OUTPUT_VARIABLE SKELVAR_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${CMAKE_SOURCE_DIR}/data/debian/copyright.in ${skelvar_share}/doc/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/debian/changelog.in ${skelvar_share}/doc/changelog @ONLY)
set(changelog_gz ${skelvar_share}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9nkf ${skelvar_share}/doc/changelog
  DEPENDS ${skelvar_share}/doc/changelog)
list(APPEND skelvar_doc_outputs ${changelog_gz})
install(FILES ${skelvar_share}/doc/copyright ${changelog_gz} DESTINATION ${skelvar_docdir})

add_custom_target(skelvar_install_files ALL DEPENDS ${skelvar_doc_outputs})

# ---- the Debian package ----

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skelvar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Skelvar developers")
set(CPACK_PACKAGE_CONTACT "${SKELVAR_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SKELVAR_HOMEPAGE}")
# The libraries the programs link decide the dependencies; the window also
# needs Qt's platform plugins, which no program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the ship models of Farstead and Farstead:Riftfall")
# The lines below the summary, which CPack puts first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Skelvar opens a whole ship of the space games Farstead and
Farstead:Riftfall (geometry, extension points, animations, layered
textures, ship definition and level-of-detail list), shows it in a 3D
preview, edits it, repairs damaged files and saves every file back in
either game's variant.
.
The package holds the editor, skelvar-cli (the same readers, writers and
repairs on the command line) and skelvar-thumbnailer, which shows ship
files and textures as pictures in file managers.")
include(CPack)

# ---- its tests ----

# The package is made once (the fixture) and checked by the ecosystem's own
# tools: lintian, desktop-file-validate, appstreamcli; then installed into a
# scratch folder and run from there (tests/package/check_package.sh). A
# sanitizer build makes no package worth checking: its programs need the
# sanitizer runtime, and the plain build's run has checked the package.
if(SKELVAR_BUILD_TESTS AND TARGET skelvar AND NOT SKELVAR_SANITIZE)
  set(check_package ${CMAKE_SOURCE_DIR}/tests/package/check_package.sh)
  set(package_dir ${CMAKE_BINARY_DIR}/package-test)
  add_test(NAME package.Build COMMAND ${check_package} build ${package_dir} ${CMAKE_BINARY_DIR})
  set_tests_properties(package.Build PROPERTIES FIXTURES_SETUP skelvar_deb)
  foreach(check contents lintian desktop-entry appstream installed file-types)
    add_test(NAME package.${check} COMMAND ${check_package} ${check} ${package_dir} ${CMAKE_SOURCE_DIR})
    set_tests_properties(package.${check} PROPERTIES FIXTURES_REQUIRED skelvar_deb)
  endforeach()
  get_property(package_tests DIRECTORY PROPERTY TESTS)
  list(FILTER package_tests INCLUDE REGEX "^package[.]")
  set_tests_properties(${package_tests} PROPERTIES LABELS package SKIP_RETURN_CODE 77)
endif()
