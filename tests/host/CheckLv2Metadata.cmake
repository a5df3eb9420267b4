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

# The ports as earlier versions had them, at the same indices and with the same symbols (hosts
# store sessions against them), and the transport's own input after them.
set(expected_ports audio_in_1 audio_in_2 audio_out_1 audio_out_2 in out latency freeWheeling enabled transport)
list(LENGTH expected_ports port_count)
math(EXPR last_port "${port_count} - 1")
foreach(index RANGE ${last_port})
    list(GET expected_ports ${index} symbol)
    if(NOT info MATCHES "\n[ \t]*Port ${index}:\n[^\n]*\n([^\n]*\n)?[ \t]*Symbol:[ \t]+${symbol}\n")
        message(FATAL_ERROR "port ${index} is not \"${symbol}\":\n${info}")
    endif()
endforeach()
if(info MATCHES "\n[ \t]*Port ${port_count}:")
    message(FATAL_ERROR "more ports than ${port_count}:\n${info}")
endif()

# What each atom input takes, from the bundle's description (lv2info does not show it): the MIDI
# input keeps MIDI and the transport; the transport's input takes the transport alone, which is
# what makes hosts such as Ardour feed it on an audio track.
file(READ "${BUNDLE}/dsp.ttl" ttl)
foreach(symbol in transport)
    string(REGEX MATCH "atom:supports([^;]*);[^]]*lv2:symbol \"${symbol}\"" block "${ttl}")
    set(supports_${symbol} "${CMAKE_MATCH_1}")
endforeach()
if(NOT supports_in MATCHES "midi:MidiEvent" OR NOT supports_in MATCHES "time:Position")
    message(FATAL_ERROR "the input \"in\" no longer takes MIDI and the transport: ${supports_in}")
endif()
string(STRIP "${supports_transport}" supports_transport)
if(NOT supports_transport STREQUAL "time:Position")
    message(FATAL_ERROR "the input \"transport\" takes \"${supports_transport}\", not the transport alone")
endif()
message(STATUS "LV2 ports: the earlier ones unchanged, the transport's own input last")
