# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE).
#
# The Debian package's Depends come from dpkg-shlibdeps. When it is missing CPack only warns and
# writes a package that depends on nothing: stop instead.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
    find_program(DOD_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT DOD_DPKG_SHLIBDEPS)
        message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to work out the .deb's Depends")
    endif()
endif()
