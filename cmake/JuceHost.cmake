# JUCE built once more, with VST3 hosting switched on: the host-level tests and the tools load
# the built bundle through it, the same way a DAW does. Kept apart from the plug-in's own
# framework build so that the shipped code is never compiled with hosting.
add_library(dod_juce_host STATIC)

target_link_libraries(dod_juce_host
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(dod_juce_host
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_JPEG=0 # as in the plug-in: no libjpeg, whose ABI differs between distributions
    INTERFACE
        $<TARGET_PROPERTY:dod_juce_host,COMPILE_DEFINITIONS>)

target_include_directories(dod_juce_host
    INTERFACE
        $<TARGET_PROPERTY:dod_juce_host,INCLUDE_DIRECTORIES>)

# The codecs' libraries change their names between releases of a distribution (Debian 11 has
# libFLAC.so.8, Debian 12 libFLAC.so.12), so a renderer linked to one distribution's does not
# start on the next. The release builds link the codecs' static libraries into the renderer and
# the host tests instead; libpng, as the plug-in itself uses it, stays shared.
option(DOD_STATIC_CODECS "Link the system's FLAC, Ogg and Vorbis statically (the release builds)" OFF)

# Codecs and image libraries. An upstream JUCE tree compiles its own bundled copies of FLAC, Ogg
# Vorbis, libpng and libjpeg. Debian's JUCE has those copies removed and its juce_core.h turns
# them off, so its code calls the system's libraries; its CMake links libpng and libjpeg into the
# targets made by juce_add_plugin and friends, but not into a plain library like this one, and
# the codecs into nothing.
set(_dod_bundled_copies
    modules/juce_audio_formats/codecs/flac/all.h
    modules/juce_audio_formats/codecs/oggvorbis/vorbisenc.h
    modules/juce_graphics/image_formats/pnglib/png.h
    modules/juce_graphics/image_formats/jpglib/jpeglib.h)
set(_dod_missing_copies "")
foreach(_dod_copy IN LISTS _dod_bundled_copies)
    if(NOT EXISTS "${JUCE_DIR}/${_dod_copy}")
        list(APPEND _dod_missing_copies "${_dod_copy}")
    endif()
endforeach()

if(NOT _dod_missing_copies)
    message(STATUS "JUCE's bundled codecs and image libraries are used")
elseif(_dod_missing_copies STREQUAL _dod_bundled_copies)
    message(STATUS "JUCE without bundled codecs and image libraries (Debian's): the system's are used")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(DOD_SYSTEM_IMAGES REQUIRED IMPORTED_TARGET libpng)
    if(DOD_STATIC_CODECS)
        # In static order: each library before the ones it uses.
        set(_dod_codec_archives "")
        foreach(_dod_lib IN ITEMS vorbisenc vorbisfile vorbis FLAC ogg)
            find_library(DOD_STATIC_${_dod_lib} NAMES lib${_dod_lib}.a)
            if(NOT DOD_STATIC_${_dod_lib})
                message(FATAL_ERROR "DOD_STATIC_CODECS: no lib${_dod_lib}.a (its -dev package has it)")
            endif()
            list(APPEND _dod_codec_archives "${DOD_STATIC_${_dod_lib}}")
        endforeach()
        target_link_libraries(dod_juce_host PUBLIC ${_dod_codec_archives} m PkgConfig::DOD_SYSTEM_IMAGES)
    else()
        pkg_check_modules(DOD_SYSTEM_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
        target_link_libraries(dod_juce_host PUBLIC PkgConfig::DOD_SYSTEM_CODECS PkgConfig::DOD_SYSTEM_IMAGES)
    endif()
else()
    list(JOIN _dod_missing_copies "\n  " _dod_missing_list)
    message(FATAL_ERROR "The JUCE tree at '${JUCE_DIR}' has some of its bundled codecs and image "
        "libraries but not all; missing:\n  ${_dod_missing_list}\n"
        "Use a complete upstream tree or Debian's source package.")
endif()

set_target_properties(dod_juce_host PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
