# The framework the build is made against by default, stated once for the build and the scripts:
# the JUCE version scripts/setup.sh fetches, the cache folder it keeps it in (with the other roots
# the scripts make), and the patched copy of it the build uses, one per set of patches/juce/,
# named after a hash of them. JuceLocation.cmake includes this file; the scripts run it
# (scripts/lib.sh, dod_juce_facts), and it prints one fact a line:
#   cmake -P cmake/JuceTree.cmake   ->   version=8.0.6  cache=<folder>  stamp=<hash>  tree=<folder>
include("${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake")

set(DOD_JUCE_VERSION 8.0.6)

# DOD_CACHE_DIR, else $XDG_CACHE_HOME/dod-ovadod, else ~/.cache/dod-ovadod (an empty variable
# counts as unset).
function(dod_cache_folder out)
    if(NOT "$ENV{DOD_CACHE_DIR}" STREQUAL "")
        set(_folder "$ENV{DOD_CACHE_DIR}")
    elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(_folder "$ENV{XDG_CACHE_HOME}/dod-ovadod")
    else()
        set(_folder "$ENV{HOME}/.cache/dod-ovadod")
    endif()
    set(${out} "${_folder}" PARENT_SCOPE)
endfunction()

function(dod_patched_juce_tree out)
    dod_cache_folder(_cache)
    dod_juce_patch_stamp(_stamp)
    set(${out} "${_cache}/juce-${DOD_JUCE_VERSION}+${_stamp}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    dod_cache_folder(_cache)
    dod_juce_patch_stamp(_stamp)
    dod_patched_juce_tree(_tree)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "version=${DOD_JUCE_VERSION}\ncache=${_cache}\nstamp=${_stamp}\ntree=${_tree}")
endif()
