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
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vandrel Studio")
set(CPACK_PACKAGE_DESCRIPTION "Brevano prepares an app developer's store presence: listings in every language,
composed screenshots, app previews and creative images, and ships them to the
App Store and Google Play. It also automates releases through GitHub Actions or
a local git folder, and writes store copy with AI.")
# The libraries the program links, FFmpeg's among them, come from dpkg-shlibdeps; VandrelAnalytics
# is the package's own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/VandrelAnalytics)
# The library the package carries is announced to dpkg-shlibdeps and the dynamic linker's cache as
# Debian's own libraries are (a shlibs file, the ldconfig trigger).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/../packaging/triggers)
# What it loads or runs that no library names: the SQLite driver of Qt Sql (every store), the
# faces the screens and the renderer draw with, the dictation's English model, and git for
# releases from a code folder.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, git, pocketsphinx-en-us, \
fonts-dejavu-core, fonts-liberation2, fonts-inter, fonts-quicksand, fonts-lato, fonts-urw-base35, \
fonts-league-spartan, fonts-comic-neue, fonts-crosextra-caladea, fonts-noto-core, fonts-noto-cjk, \
fonts-noto-mono, fonts-noto-color-emoji")
# The Secret Service keeps the credentials; without one Brevano starts and says it cannot reach it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
include(CPack)
