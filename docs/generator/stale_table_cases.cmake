# SPDX-License-Identifier: Apache-2.0
# Shows that the key table check catches a stale table and that the write
# mode mends it: each case spoils a copy of the document in one way and
# runs generated_section.cmake on the copy.
#
#   cmake -DGENERATOR=key_table -DDOCUMENT=docs/technicians.md -DWORK=folder -P stale_table_cases.cmake
set(section_script ${CMAKE_CURRENT_LIST_DIR}/generated_section.cmake)
file(READ ${DOCUMENT} original)
file(MAKE_DIRECTORY ${WORK})
set(copy ${WORK}/technicians.md)

function(run_section mode result_variable output_variable)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DGENERATOR=${GENERATOR} -DDOCUMENT=${copy} "-DSECTION=key table" -DTARGET=key_table_doc
                -DMODE=${mode} -P ${section_script}
        RESULT_VARIABLE status ERROR_VARIABLE output OUTPUT_VARIABLE output)
    # CMake wraps its messages, so they are compared with blanks collapsed.
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    set(${result_variable} ${status} PARENT_SCOPE)
    set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

# Writes the copy with every match of PATTERN replaced, and fails when
# nothing matched.
function(spoil_copy case pattern replacement)
    string(REGEX REPLACE "${pattern}" "${replacement}" spoiled "${original}")
    if(spoiled STREQUAL original)
        message(FATAL_ERROR "${case}: nothing in the document matches '${pattern}'")
    endif()
    file(WRITE ${copy} "${spoiled}")
endfunction()

function(expect_caught case pattern replacement expected)
    spoil_copy(${case} "${pattern}" "${replacement}")
    run_section(check status output)
    if(status EQUAL 0 OR NOT output MATCHES "${expected}")
        message(FATAL_ERROR "${case}: the check should fail with '${expected}', got status ${status}:\n${output}")
    endif()
    message(STATUS "${case}: caught")
endfunction()

set(stale "differs from what the code gives")
expect_caught(a_changed_code "`RJ45` \\(170\\)" "`RJ45` (171)" "${stale}")
expect_caught(a_dropped_row "\n\\| 4 \\| `\\[Mask\\]`[^\n]*" "" "${stale}")
expect_caught(a_longer_limit "at most 5 characters" "at most 6 characters" "${stale}")
expect_caught(no_begin_marker "<!-- key table: " "<!-- table: " "has no key table markers")

# The write mode puts the code's table back into a spoiled copy.
spoil_copy(write_mends_a_stale_table "`RJ45` \\(170\\)" "`RJ45` (171)")
run_section(write status output)
run_section(check check_status check_output)
if(NOT status EQUAL 0 OR NOT check_status EQUAL 0)
    message(FATAL_ERROR "write_mends_a_stale_table: write ${status}, check ${check_status}:\n${output}${check_output}")
endif()
message(STATUS "write_mends_a_stale_table: mended")
