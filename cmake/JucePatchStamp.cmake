# The name of the patched JUCE tree that scripts/setup.sh makes and the build looks for: a hash of
# patches/juce/*.patch, computed here only. JuceLocation.cmake includes this file;
# scripts/setup.sh runs it (cmake -P cmake/JucePatchStamp.cmake), which prints the stamp.
function(dod_juce_patch_stamp out)
    file(GLOB _patches "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../patches/juce/*.patch")
    list(SORT _patches)
    set(_text "")
    foreach(_patch IN LISTS _patches)
        file(READ "${_patch}" _content)
        string(APPEND _text "${_content}")
    endforeach()
    string(SHA256 _stamp "${_text}")
    string(SUBSTRING "${_stamp}" 0 16 _stamp)
    set(${out} "${_stamp}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    dod_juce_patch_stamp(_stamp)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${_stamp}")
endif()
