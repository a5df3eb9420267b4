# Reads the built LV2 bundle with lv2info: the author's address must be a mailto: URI (a bare
# address is a relative URI, shown as a file path) and every preset needs a name.
get_filename_component(search_path "${BUNDLE}" DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${search_path}" "${LV2INFO}" "${URI}"
    OUTPUT_VARIABLE info ERROR_VARIABLE errors RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "lv2info failed (${result}): ${errors}")
endif()
if(NOT info MATCHES "\n[ \t]*Author Email:[ \t]+mailto:[^ \t\n@]+@[^ \t\n]+\n")
    message(FATAL_ERROR "author e-mail is not a mailto: URI:\n${info}")
endif()
if(NOT info MATCHES "\n[ \t]*Presets:[ \t]*\n[ \t]+Default\n")
    message(FATAL_ERROR "the program is not listed as the preset \"Default\":\n${info}")
endif()
message(STATUS "LV2 metadata as lilv reads it: mailto: author address, preset \"Default\"")
