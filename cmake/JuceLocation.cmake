# Finds the JUCE 8 tree to build against.
#
# JUCE_DIR may name any JUCE 8 checkout (an upstream clone works). Without it, the tree that
# scripts/setup.sh made in the user's cache folder is used (JuceTree.cmake says where).
include("${CMAKE_CURRENT_LIST_DIR}/JuceTree.cmake")
set(JUCE_DIR "" CACHE PATH "JUCE 8 source tree (empty: the one scripts/setup.sh fetched)")

if(NOT JUCE_DIR)
    dod_patched_juce_tree(_dod_tree)
    set(JUCE_DIR "${_dod_tree}" CACHE PATH "JUCE 8 source tree" FORCE)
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

# --- The project's fixes to the framework (patches/juce/, JucePatches.cmake) ---------------------
# scripts/setup.sh applies them to its own copy. A tree without one is refused, naming it, unless
# DOD_ACCEPT_UNPATCHED_JUCE; each one the tree has gives the tests its DOD_JUCE_PATCH_<NAME>=1
# (DOD_JUCE_PATCH_DEFINITIONS), which guards that fix's tests. DOD_JUCE_PATCHED: it has them all.
option(DOD_ACCEPT_UNPATCHED_JUCE "Build against a JUCE tree without patches/juce/ (tests that need them are left out)" OFF)

dod_check_juce_patches("${JUCE_DIR}")
if(DOD_JUCE_MISSING_PATCHES)
    set(DOD_JUCE_PATCHED OFF)
    if(DOD_ACCEPT_UNPATCHED_JUCE)
        message(WARNING "JUCE at '${JUCE_DIR}' lacks the project's fixes:${DOD_JUCE_MISSING_SUMMARY}\n"
                        "Building anyway (DOD_ACCEPT_UNPATCHED_JUCE); the tests of those fixes are left out.")
    else()
        message(FATAL_ERROR "JUCE at '${JUCE_DIR}' lacks the project's fixes:${DOD_JUCE_MISSING_SUMMARY}\n"
                            "Apply them with:  scripts/patch-juce.sh '${JUCE_DIR}'\n"
                            "or configure with -DDOD_ACCEPT_UNPATCHED_JUCE=ON to build without them.")
    endif()
else()
    set(DOD_JUCE_PATCHED ON)
endif()
