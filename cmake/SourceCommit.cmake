# Writes the source file that tells the renderer's --version which commit it was built from:
#   cmake -DSOURCE_DIR=<repository> -DOUTPUT=<file.cpp> [-DCOMMIT=<hash>] -P cmake/SourceCommit.cmake
# Run at every build, it rewrites OUTPUT only when the text changes, so a build of an unchanged
# commit compiles nothing and the other sources never depend on the commit at all.
#
# The commit, in this order:
#   COMMIT (DOD_SOURCE_COMMIT), for a packager who builds from a copy that says nothing itself;
#   cmake/source-commit.txt, when git archive has written the hash into it (export-subst,
#     .gitattributes): the release builds from such a copy, and so does anyone from an archive;
#   git, when SOURCE_DIR is the top of a git work tree: HEAD, and ", modified" while tracked
#     files differ from it;
#   else "commit unknown": a copy of the files, nothing to say which commit they came from.
# The hash is cut to 12 digits here, not by git: git's own short form grows with the number of
# objects in a clone, and two clones of one commit must build the same bytes.

set(_text "commit unknown")
set(_hash "")
file(STRINGS "${SOURCE_DIR}/cmake/source-commit.txt" _archived LIMIT_COUNT 1)
if(COMMIT MATCHES "^[0-9a-f]+$")
    set(_hash "${COMMIT}")
elseif(_archived MATCHES "^[0-9a-f]+$")
    set(_hash "${_archived}")
else()
    find_program(_git git)
    if(_git)
        execute_process(COMMAND "${_git}" -C "${SOURCE_DIR}" rev-parse --show-toplevel HEAD
                        OUTPUT_VARIABLE _lines RESULT_VARIABLE _failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        string(REPLACE "\n" ";" _lines "${_lines}")
        list(LENGTH _lines _count)
        if(NOT _failed AND _count EQUAL 2)
            list(GET _lines 0 _top)
            list(GET _lines 1 _head)
            file(REAL_PATH "${_top}" _top)
            file(REAL_PATH "${SOURCE_DIR}" _source)
            # A copy unpacked inside some other repository must not take that one's commit.
            if(_top STREQUAL _source)
                set(_hash "${_head}")
                execute_process(COMMAND "${_git}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                                OUTPUT_VARIABLE _changes ERROR_QUIET)
                if(NOT _changes STREQUAL "")
                    set(_modified ", modified")
                endif()
            endif()
        endif()
    endif()
endif()
if(NOT _hash STREQUAL "")
    string(SUBSTRING "${_hash}" 0 12 _hash)
    set(_text "commit ${_hash}${_modified}")
endif()

set(_content "// Written by cmake/SourceCommit.cmake at build time.\n#include \"SourceCommit.h\"\n\nconst char* sourceCommit() noexcept\n{\n    return \"${_text}\";\n}\n")
set(_old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" _old)
endif()
if(NOT _old STREQUAL _content)
    file(WRITE "${OUTPUT}" "${_content}")
endif()
