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
    INTERFACE
        $<TARGET_PROPERTY:dod_juce_host,COMPILE_DEFINITIONS>)

target_include_directories(dod_juce_host
    INTERFACE
        $<TARGET_PROPERTY:dod_juce_host,INCLUDE_DIRECTORIES>)

# Debian's JUCE uses the system codecs, but its CMake does not link them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DOD_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
target_link_libraries(dod_juce_host PUBLIC PkgConfig::DOD_CODECS juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

set_target_properties(dod_juce_host PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
