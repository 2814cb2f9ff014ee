# Where things go on `cmake --install`, and the packages CPack makes of them.
#
# System install: <prefix>/lib/vst3/DOD OVADOD.vst3 and <prefix>/bin/ovadod-render with its manual
# page, and the licence, a short README and the changelog under <prefix>/share/doc/dod-ovadod.
# For a user install point the bundle at the user's own folder:
# -DDOD_VST3_INSTALL_DIR=$HOME/.vst3 --prefix ~/.local.
set(DOD_VST3_INSTALL_DIR "lib/vst3" CACHE STRING "Folder (relative to the prefix, or absolute) for the VST3 bundle")
set(DOD_DOC_INSTALL_DIR "share/doc/dod-ovadod")

set(_dod_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:DodOvadod_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
install(DIRECTORY "${_dod_bundle}" DESTINATION "${DOD_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS COMPONENT plugin)

# The bundle is installed as a folder, so `--strip` does not reach its module by itself.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        file(GLOB _dod_modules \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${DOD_VST3_INSTALL_DIR}/DOD OVADOD.vst3/Contents/*/*.so\")
        if(IS_ABSOLUTE \"${DOD_VST3_INSTALL_DIR}\")
            file(GLOB _dod_modules \"\$ENV{DESTDIR}${DOD_VST3_INSTALL_DIR}/DOD OVADOD.vst3/Contents/*/*.so\")
        endif()
        foreach(_dod_module IN LISTS _dod_modules)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${_dod_module}\")
        endforeach()
    endif()" COMPONENT plugin)

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${DOD_DOC_INSTALL_DIR}" RENAME copyright COMPONENT plugin)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/README" DESTINATION "${DOD_DOC_INSTALL_DIR}" COMPONENT plugin)

# Debian wants a maintainer as "Name <address>" in the package and in its changelog. The vendor has
# no mail address (and the plug-in's factory keeps its e-mail field empty), so the package names
# the vendor at an address under the reserved .invalid domain, which cannot reach anyone by
# mistake. Whoever publishes the package sets a real one here.
set(DOD_PACKAGE_MAINTAINER "DIZ Azozo <packages@dizazozo.invalid>" CACHE STRING "The package's maintainer, as Name <address>")

# The changelog, compressed as Debian wants it (gzip -9n: no name, no time stamp).
find_program(DOD_GZIP gzip)
if(UNIX AND DOD_GZIP)
    configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${CMAKE_BINARY_DIR}/packaging/changelog" @ONLY)
    execute_process(COMMAND "${DOD_GZIP}" -9nc "${CMAKE_BINARY_DIR}/packaging/changelog"
                    OUTPUT_FILE "${CMAKE_BINARY_DIR}/packaging/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
    install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION "${DOD_DOC_INSTALL_DIR}" COMPONENT plugin)
endif()

# --- Packages: a .deb for Debian and its derivatives, a .tar.gz of the same files for the rest ---
set(CPACK_PACKAGE_NAME "dod-ovadod")
set(CPACK_PACKAGE_VENDOR "DIZ Azozo")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo chorus audio-effect plug-in (VST3)")
set(CPACK_PACKAGE_DESCRIPTION "DOD OVADOD thickens a sound by blending it with two short, gently swept
delays, one per channel, with feedback and a dry/wet mix. It loads in any
VST3 host and comes with five factory presets and a command-line renderer.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB;TGZ")
# Only the product's own components; nothing of the framework's or the test programs.
set(CPACK_COMPONENTS_ALL plugin renderer)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_FILE_NAME "dod-ovadod_${PROJECT_VERSION}_${CMAKE_SYSTEM_PROCESSOR}")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DOD_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The package's architecture is the target's. CPack asks dpkg, which names the build machine's:
# a cross build for arm64 would be labelled amd64.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "amd64")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "arm64")
elseif(CMAKE_CROSSCOMPILING)
    message(WARNING "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}: set CPACK_DEBIAN_PACKAGE_ARCHITECTURE for the cross package")
endif()

# Without dpkg-shlibdeps (dpkg-dev) CPack only warns and writes a package with no Depends at all,
# which installs and then fails to load. packaging/CPackChecks.cmake makes that an error.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/CPackChecks.cmake")

include(CPack)
