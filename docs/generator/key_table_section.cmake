# The key table of docs/technicians.md is the output of key_table between
# two marker lines. MODE=write puts the current table there; MODE=check
# fails, saying how to refresh it, when what is there differs.
#
#   cmake -DGENERATOR=key_table -DDOCUMENT=docs/technicians.md -DMODE=write|check -P key_table_section.cmake
set(begin_marker "<!-- key table: generated from the code by the key_table_doc target; edit the code, not this table -->")
set(end_marker "<!-- end of the key table -->")

execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "key_table failed (${status})")
endif()

file(READ ${DOCUMENT} text)
string(FIND "${text}" "${begin_marker}\n" begin)
string(FIND "${text}" "${end_marker}" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "${DOCUMENT} has no key table markers:\n${begin_marker}\n${end_marker}")
endif()
string(LENGTH "${begin_marker}\n" marker_length)
math(EXPR table_start "${begin} + ${marker_length}")
math(EXPR table_length "${end} - ${table_start}")
string(SUBSTRING "${text}" ${table_start} ${table_length} current)

if(MODE STREQUAL "check")
    if(NOT current STREQUAL table)
        message(FATAL_ERROR "The key table of ${DOCUMENT} differs from the code's record table. Refresh it with\n"
                            "  cmake --build <build folder> --target key_table_doc")
    endif()
elseif(MODE STREQUAL "write")
    if(NOT current STREQUAL table)
        string(SUBSTRING "${text}" 0 ${table_start} before)
        string(SUBSTRING "${text}" ${end} -1 after)
        file(WRITE ${DOCUMENT} "${before}${table}${after}")
        message(STATUS "Key table of ${DOCUMENT} rewritten")
    endif()
else()
    message(FATAL_ERROR "MODE must be write or check")
endif()
