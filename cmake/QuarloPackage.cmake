# A Debian package from the install tree: `cpack -G DEB` in the build folder (prefix /usr, so the
# PAM service lands in /etc/pam.d and the display mode in /usr/libexec/xscreensaver).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarlo)
set(CPACK_PACKAGE_VENDOR "Quarlo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "juggling screen saver for X11")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME quarlo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quarlo developers")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Coloured cubes juggled by two invisible hands along a random siteswap-style
pattern, as lit solids or wire-frames. Full screen with the classic saver
command line (quarlo /s, /c, /p), a PAM password check, and a display mode
for XScreenSaver.")
set(CPACK_STRIP_FILES ON)
# The libraries' packages come from the programs themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, xss-lock | xautolock")
# The PAM service is configuration: dpkg keeps a local edit on upgrade.
file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "/etc/pam.d/quarlo\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
include(CPack)
