# The Debian package (`scripts/package`, or `cpack -G DEB` in the build folder): the Runtime
# component only, so the program, its library, desktop entry, metadata and icons. The library's
# headers and CMake package config (Development) stay with `cmake --install`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevano)
set(CPACK_PACKAGE_VENDOR "Vandrel Studio")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepare an app's store presence and ship it")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_NAME brevano)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BREVANO_HOMEPAGE}")
# The staged folders are 755 whatever the packager's umask (scripts/package checks every mode).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
# Debian asks for a maintainer with an address that reaches a person.
set(BREVANO_MAINTAINER "Vandrel Studio <packages@vandrelstudio.com>" CACHE STRING
  "Maintainer of the Debian package: a name and an e-mail address")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BREVANO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION "Brevano prepares an app developer's store presence: listings in every language,
composed screenshots, app previews and creative images, and ships them to the
App Store and Google Play. It also automates releases through GitHub Actions or
a local git folder, and writes store copy with AI.")
# The libraries the program links, FFmpeg's among them, come from dpkg-shlibdeps (added to the
# Depends below by PackageStaged.cmake).
# VandrelAnalytics is the package's own, private to the program (in its own folder, found through
# the program's run path), so it gets no shlibs file and no ldconfig call: nothing else may link it.
# The program and library are shipped stripped; their debug information goes into the
# brevano-dbgsym package, under usr/lib/debug/.build-id/ as Debian's debug packages keep it.
# PackageStaged.cmake does both on the staged files (and sets the file times), not CPack's own
# steps; scripts/package packs the debug package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStaged.cmake)
set(CPACK_BREVANO_DEBUG_ROOT ${CMAKE_BINARY_DIR}/brevano-dbgsym)
set(CPACK_BREVANO_RELEASE_EPOCH ${BREVANO_RELEASE_EPOCH})
# What it loads that no library names and cannot run without: the SQLite driver of Qt Sql (every
# store) and the faces the screens and the renderer draw with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, \
fonts-dejavu-core, fonts-liberation2, fonts-inter, fonts-quicksand, fonts-lato, fonts-urw-base35, \
fonts-league-spartan, fonts-comic-neue, fonts-crosextra-caladea, fonts-noto-core, fonts-noto-cjk, \
fonts-noto-mono, fonts-noto-color-emoji")
# What it runs well without, saying what is missing where it is needed: the Secret Service keeps the
# credentials (without one Brevano says it cannot reach it), git makes releases from a code folder
# ("git isn't installed"), and the English model is the dictation's (without it dictation says so).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, git, pocketsphinx-en-us")

include(CPack)
