# SPDX-License-Identifier: Apache-2.0
# The release's version and date, from the newest version of CHANGELOG.md:
#   - in a git checkout, that version at its release commit (the tag
#     vX.Y.Z, or without one the commit that wrote the "## [X.Y.Z]"
#     heading), and past it X.Y.Z+N.gHASH: N commits on, HASH the checkout's
#     commit; ".dirty" is added when tracked files differ from the commit.
#     The date is the checkout commit's (SOURCE_DATE_EPOCH of the archives);
#   - in an unpacked source archive, the VERSION file tools/release put
#     there, which holds both;
#   - otherwise the changelog's version and CHANGELOG.md's time, with a
#     warning.
# Included before project(): sets BOOT_SETUP_CHANGELOG_VERSION,
# BOOT_SETUP_VERSION and BOOT_SETUP_SOURCE_DATE_EPOCH. Run as a script,
#   cmake [-DBOOT_SETUP_VERSION_SOURCE_DIR=DIR] -P cmake/ReleaseVersion.cmake
# prints the VERSION file's two lines for DIR (default: this tree).

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()
if(NOT BOOT_SETUP_VERSION_SOURCE_DIR)
    cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH BOOT_SETUP_VERSION_SOURCE_DIR)
endif()

# The first "## [X.Y.Z]" heading: the newest version, [Unreleased] aside.
function(boot_setup_changelog_version source_dir out)
    file(STRINGS ${source_dir}/CHANGELOG.md headings REGEX "^## \\[[0-9]+\\.[0-9]+\\.[0-9]+\\]")
    if(NOT headings)
        message(FATAL_ERROR "${source_dir}/CHANGELOG.md has no version heading (## [X.Y.Z] - DATE)")
    endif()
    list(GET headings 0 newest)
    string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${newest}")
    set(${out} ${version} PARENT_SCOPE)
endfunction()

function(boot_setup_git out)
    execute_process(COMMAND ${GIT_EXECUTABLE} ${ARGN} WORKING_DIRECTORY ${BOOT_SETUP_VERSION_SOURCE_DIR}
                    OUTPUT_VARIABLE output RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        set(output "")
    endif()
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

# True when the source folder is a git checkout's top (a source archive
# unpacked inside another project's checkout is not).
function(boot_setup_in_own_checkout out)
    set(own FALSE)
    find_program(GIT_EXECUTABLE git)
    if(GIT_EXECUTABLE)
        boot_setup_git(top rev-parse --show-toplevel)
        if(top)
            file(REAL_PATH ${top} top)
            file(REAL_PATH ${BOOT_SETUP_VERSION_SOURCE_DIR} source)
            if(top STREQUAL source)
                set(own TRUE)
            endif()
        endif()
    endif()
    set(${out} ${own} PARENT_SCOPE)
endfunction()

# The version's release commit, or nothing when the history does not hold it.
function(boot_setup_release_commit version out)
    boot_setup_git(commit rev-parse -q --verify "refs/tags/v${version}^{commit}")
    if(NOT commit)
        boot_setup_git(shallow rev-parse --is-shallow-repository)
        if(NOT shallow STREQUAL "true")
            boot_setup_git(commit log -1 --format=%H "-S## [${version}]" -- CHANGELOG.md)
        endif()
    endif()
    set(${out} "${commit}" PARENT_SCOPE)
endfunction()

function(boot_setup_version_from_git changelog_version out_version out_epoch)
    boot_setup_git(head rev-parse --short=7 HEAD)
    boot_setup_git(epoch log -1 --format=%ct HEAD)
    boot_setup_git(changed status --porcelain --untracked-files=no)
    boot_setup_release_commit(${changelog_version} release)
    set(build "")
    if(release)
        boot_setup_git(distance rev-list --count ${release}..HEAD)
        if(NOT distance EQUAL 0)
            set(build "${distance}.g${head}")
        endif()
    else()
        message(WARNING "The history holds no release commit of ${changelog_version} "
                        "(tag v${changelog_version}, or the commit of its changelog heading): "
                        "the version names the commit only")
        set(build "g${head}")
    endif()
    if(changed)
        if(NOT build)
            set(build "0.g${head}")
        endif()
        string(APPEND build ".dirty")
    endif()
    set(version ${changelog_version})
    if(build)
        set(version "${changelog_version}+${build}")
    endif()
    set(${out_version} ${version} PARENT_SCOPE)
    set(${out_epoch} ${epoch} PARENT_SCOPE)
endfunction()

function(boot_setup_version_from_file file changelog_version out_version out_epoch)
    file(STRINGS ${file} version_line REGEX "^version=")
    file(STRINGS ${file} epoch_line REGEX "^source_date_epoch=[0-9]+$")
    string(REPLACE "version=" "" version "${version_line}")
    string(REPLACE "source_date_epoch=" "" epoch "${epoch_line}")
    string(REPLACE "." "\\." changelog_pattern ${changelog_version})
    if(NOT version MATCHES "^${changelog_pattern}(\\+[0-9A-Za-z.]+)?$" OR NOT epoch)
        message(FATAL_ERROR "${file} does not hold version=${changelog_version}[+BUILD] "
                            "and source_date_epoch=SECONDS (its version: '${version}')")
    endif()
    set(${out_version} ${version} PARENT_SCOPE)
    set(${out_epoch} ${epoch} PARENT_SCOPE)
endfunction()

function(boot_setup_release_version out_changelog out_version out_epoch)
    set(source_dir ${BOOT_SETUP_VERSION_SOURCE_DIR})
    boot_setup_changelog_version(${source_dir} changelog_version)
    boot_setup_in_own_checkout(in_checkout)
    if(EXISTS ${source_dir}/VERSION)
        boot_setup_version_from_file(${source_dir}/VERSION ${changelog_version} version epoch)
    elseif(in_checkout)
        boot_setup_version_from_git(${changelog_version} version epoch)
    else()
        message(WARNING "${source_dir} is neither a git checkout nor an unpacked source archive "
                        "(no VERSION file): the version is the changelog's, ${changelog_version}")
        set(version ${changelog_version})
        file(TIMESTAMP ${source_dir}/CHANGELOG.md epoch "%s" UTC)
    endif()
    set(${out_changelog} ${changelog_version} PARENT_SCOPE)
    set(${out_version} ${version} PARENT_SCOPE)
    set(${out_epoch} ${epoch} PARENT_SCOPE)
endfunction()

boot_setup_release_version(BOOT_SETUP_CHANGELOG_VERSION BOOT_SETUP_VERSION BOOT_SETUP_SOURCE_DATE_EPOCH)
if(CMAKE_SCRIPT_MODE_FILE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo
                    "version=${BOOT_SETUP_VERSION}\nsource_date_epoch=${BOOT_SETUP_SOURCE_DATE_EPOCH}")
endif()
