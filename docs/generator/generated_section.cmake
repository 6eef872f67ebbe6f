# SPDX-License-Identifier: Apache-2.0
# A generated table of a document (the key table of docs/technicians.md,
# the wait table of docs/integrating.md) is the output of its generator
# between two marker lines. MODE=write puts the current table there;
# MODE=check fails, saying how to refresh it, when what is there differs.
#
#   cmake -DGENERATOR=key_table -DDOCUMENT=docs/technicians.md -DSECTION="key table" -DTARGET=key_table_doc
#         -DMODE=write|check -P generated_section.cmake
set(begin_marker "<!-- ${SECTION}: generated from the code by the ${TARGET} target; edit the code, not this table -->")
set(end_marker "<!-- end of the ${SECTION} -->")

execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "key_table failed (${status})")
endif()

file(READ ${DOCUMENT} text)
string(FIND "${text}" "${begin_marker}\n" begin)
string(FIND "${text}" "${end_marker}" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "${DOCUMENT} has no ${SECTION} markers:\n${begin_marker}\n${end_marker}")
endif()
string(LENGTH "${begin_marker}\n" marker_length)
math(EXPR table_start "${begin} + ${marker_length}")
math(EXPR table_length "${end} - ${table_start}")
string(SUBSTRING "${text}" ${table_start} ${table_length} current)

if(MODE STREQUAL "check")
    if(NOT current STREQUAL table)
        message(FATAL_ERROR "The ${SECTION} of ${DOCUMENT} differs from what the code gives. Refresh it with\n"
                            "  cmake --build <build folder> --target ${TARGET}")
    endif()
elseif(MODE STREQUAL "write")
    if(NOT current STREQUAL table)
        string(SUBSTRING "${text}" 0 ${table_start} before)
        string(SUBSTRING "${text}" ${end} -1 after)
        file(WRITE ${DOCUMENT} "${before}${table}${after}")
        message(STATUS "The ${SECTION} of ${DOCUMENT} rewritten")
    endif()
else()
    message(FATAL_ERROR "MODE must be write or check")
endif()
