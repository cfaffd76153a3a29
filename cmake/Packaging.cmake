# The Debian package: `cpack -G DEB` in a build folder makes varkona_<version>_<arch>.deb
# from the install rules. Runtime dependencies come from dpkg-shlibdeps on the
# installed programs, so they follow whatever the build links.
set(VARKONA_PACKAGE_MAINTAINER "Varkona maintainers <maintainers@varkona.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varkona)
set(CPACK_PACKAGE_VENDOR "Varkona developers")
set(CPACK_PACKAGE_CONTACT "${VARKONA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal for PSK31-family amateur-radio contacts")
# Wrapped by hand: the Debian description's lines stay under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Varkona is a desktop terminal for keyboard-to-keyboard amateur-radio"
  "contacts in the PSK31 family: BPSK31, BPSK63, QPSK31, FSK31, FSK63 and a"
  "PACTOR-I receive monitor. It shows a waterfall of the audio band, decodes"
  "two channels, sends from a type-ahead buffer and 24 function-key macros,"
  "keeps a log with ADIF exchange, keys push-to-talk on a serial port and tunes"
  "Icom radios over CI-V."
  "."
  "The package also holds varkona-cli (encode text to WAV, decode recordings,"
  "work on the log without a window), varkona-link (read and set the program's"
  "published items from scripts) and kamrig (drives any radio Hamlib knows).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARKONA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The drive commands open the desktop's mixer; kamrig's default radio is a rigctld.
# Qt loads its Wayland platform plugin at run time, where dpkg-shlibdeps cannot
# see it; without it the window runs through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pavucontrol | alsa-utils, libhamlib-utils")

include(CPack)
