# Finds the JUCE 8 tree to build against.
#
# JUCE_DIR may name any JUCE 8 checkout (an upstream clone works). Without it, the tree that
# scripts/setup.sh fetched into the user's cache folder is used.
set(JUCE_DIR "" CACHE PATH "JUCE 8 source tree (empty: the one scripts/setup.sh fetched)")

if(NOT JUCE_DIR)
    if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(_dod_cache "$ENV{XDG_CACHE_HOME}/dod-ovadod")
    else()
        set(_dod_cache "$ENV{HOME}/.cache/dod-ovadod")
    endif()
    if(DEFINED ENV{DOD_CACHE_DIR} AND NOT "$ENV{DOD_CACHE_DIR}" STREQUAL "")
        set(_dod_cache "$ENV{DOD_CACHE_DIR}")
    endif()
    set(JUCE_DIR "${_dod_cache}/juce-8.0.6" CACHE PATH "JUCE 8 source tree" FORCE)
endif()

if(NOT EXISTS "${JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No JUCE tree at '${JUCE_DIR}'. Run scripts/setup.sh, or pass -DJUCE_DIR=<JUCE 8 checkout>.")
endif()

file(STRINGS "${JUCE_DIR}/CMakeLists.txt" _juce_project_line REGEX "^project\\(JUCE VERSION")
string(REGEX MATCH "VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)" _ "${_juce_project_line}")
if(NOT CMAKE_MATCH_1 EQUAL 8)
    message(FATAL_ERROR "JUCE at '${JUCE_DIR}' is version '${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}'; JUCE 8 is required.")
endif()
set(JUCE_VERSION_FOUND "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
message(STATUS "Using JUCE ${JUCE_VERSION_FOUND} from ${JUCE_DIR}")
