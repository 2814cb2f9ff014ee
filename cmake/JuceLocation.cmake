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
    # scripts/setup.sh keeps one patched tree per set of patches, named after a hash of them.
    include("${CMAKE_CURRENT_LIST_DIR}/JucePatchStamp.cmake")
    dod_juce_patch_stamp(_dod_stamp)
    set(JUCE_DIR "${_dod_cache}/juce-8.0.6+${_dod_stamp}" CACHE PATH "JUCE 8 source tree" FORCE)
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

# --- The project's fixes to the framework (patches/juce/) ---------------------------------------
# scripts/setup.sh applies them to its own copy. Each patch marks what it changes with
# "[dod-ovadod patch: <name>]", so a tree is checked for every patch by name. patches/juce/README.md
# has an entry for each; its "In short:" line is what this check says of a missing one.
#
# Sets DOD_JUCE_PATCHES (the patches the tree has), DOD_JUCE_PATCH_DEFINITIONS (one compile
# definition each, DOD_JUCE_PATCH_<NAME>=1, which guards that fix's tests) and DOD_JUCE_PATCHED
# (the tree has them all).
option(DOD_ACCEPT_UNPATCHED_JUCE "Build against a JUCE tree without patches/juce/ (tests that need them are left out)" OFF)

set(_dod_patch_dir "${CMAKE_CURRENT_LIST_DIR}/../patches/juce")
file(STRINGS "${_dod_patch_dir}/README.md" _dod_readme_lines REGEX "^## |^\\*\\*In short:\\*\\* ")
set(_entry "")
foreach(_line IN LISTS _dod_readme_lines)
    if(_line MATCHES "^## `?([A-Za-z0-9_-]+)`?")
        set(_entry "${CMAKE_MATCH_1}")
    elseif(_entry AND _line MATCHES "^\\*\\*In short:\\*\\* (.*)")
        set(_dod_patch_reason_${_entry} "${CMAKE_MATCH_1}")
    endif()
endforeach()

file(GLOB _dod_juce_patches "${_dod_patch_dir}/*.patch")
set(DOD_JUCE_PATCHES "")
set(DOD_JUCE_PATCH_DEFINITIONS "")
set(_dod_missing_patches "")
foreach(_patch IN LISTS _dod_juce_patches)
    get_filename_component(_patch_name "${_patch}" NAME_WE)
    file(STRINGS "${_patch}" _patched_files REGEX "^\\+\\+\\+ b/")
    set(_applied ON)
    foreach(_patched_file IN LISTS _patched_files)
        string(REGEX REPLACE "^\\+\\+\\+ b/" "" _patched_file "${_patched_file}")
        set(_content "")
        if(EXISTS "${JUCE_DIR}/${_patched_file}")
            file(READ "${JUCE_DIR}/${_patched_file}" _content)
        endif()
        string(FIND "${_content}" "[dod-ovadod patch: ${_patch_name}]" _found)
        if(_found EQUAL -1)
            set(_applied OFF)
            break()
        endif()
    endforeach()
    if(_applied)
        list(APPEND DOD_JUCE_PATCHES "${_patch_name}")
        string(TOUPPER "DOD_JUCE_PATCH_${_patch_name}=1" _definition)
        string(REPLACE "-" "_" _definition "${_definition}")
        list(APPEND DOD_JUCE_PATCH_DEFINITIONS "${_definition}")
    else()
        set(_reason "${_dod_patch_reason_${_patch_name}}")
        if(NOT _reason)
            set(_reason "(no entry in patches/juce/README.md)")
        endif()
        string(APPEND _dod_missing_patches "\n  ${_patch_name}: ${_reason}")
    endif()
endforeach()

if(_dod_missing_patches)
    set(DOD_JUCE_PATCHED OFF)
    if(DOD_ACCEPT_UNPATCHED_JUCE)
        message(WARNING "JUCE at '${JUCE_DIR}' lacks the project's fixes:${_dod_missing_patches}\n"
                        "Building anyway (DOD_ACCEPT_UNPATCHED_JUCE); the tests of those fixes are left out.")
    else()
        message(FATAL_ERROR "JUCE at '${JUCE_DIR}' lacks the project's fixes:${_dod_missing_patches}\n"
                            "Apply them with:  scripts/patch-juce.sh '${JUCE_DIR}'\n"
                            "or configure with -DDOD_ACCEPT_UNPATCHED_JUCE=ON to build without them.")
    endif()
else()
    set(DOD_JUCE_PATCHED ON)
endif()
