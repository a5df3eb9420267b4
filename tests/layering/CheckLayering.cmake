# Fails when an include crosses the architecture's dependencies in the wrong direction:
#   dsp knows nothing outside itself;
#   processor and persistence know nothing of the editor, apart from the one include that
#   lets the processor create its editor;
#   the editor's views know nothing of the processor or persistence (controllers stand between).
# Run as: cmake -DSOURCE_DIR=<folder holding dsp/, processor/, ...> -P CheckLayering.cmake
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(allowedEditorInclude "processor/PluginProcessor.cpp:editor/PluginEditor.h")

# layer (folder under SOURCE_DIR), then a regular expression of the includes it may not make
set(rules
    "dsp|^([^d]|d[^s]|ds[^p]|dsp[^/])"
    "processor|^editor/"
    "persistence|^editor/"
    "editor/views|^(processor|persistence)/")

set(violations "")
foreach(rule IN LISTS rules)
    string(FIND "${rule}" "|" bar)
    string(SUBSTRING "${rule}" 0 ${bar} layer)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${rule}" ${bar} -1 forbidden)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
            if(included MATCHES "${forbidden}" AND NOT "${relative}:${included}" STREQUAL allowedEditorInclude)
                string(APPEND violations "  ${relative} includes \"${included}\"\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Includes against the layering:\n${violations}")
endif()
message(STATUS "Layering kept")
