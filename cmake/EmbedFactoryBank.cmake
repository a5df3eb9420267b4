# Turns the factory preset bank into a C++ source: one byte array per preset and a table of
# (since, category, name, bytes). Run at build time by the rule in CMakeLists.txt, so that any
# edit of a preset file or of the index rebuilds the table.
#
# Input: INDEX, the bank's index (lines "since<TAB>Category<TAB>Name"; the file is
# Category/Name.qvnp beside it; lines starting with # are comments). Output: OUTPUT.

file(STRINGS "${INDEX}" lines ENCODING UTF-8)
get_filename_component(bank_folder "${INDEX}" DIRECTORY)

set(arrays "")
set(rows "")
set(count 0)
foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^#")
        continue()
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(LENGTH fields field_count)
    if(NOT field_count EQUAL 3)
        message(FATAL_ERROR "${INDEX}: expected since<TAB>category<TAB>name in '${line}'")
    endif()
    list(GET fields 0 since)
    list(GET fields 1 category)
    list(GET fields 2 name)
    set(file "${bank_folder}/${category}/${name}.qvnp")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "${INDEX} lists ${category}/${name}, but ${file} is missing")
    endif()

    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    string(APPEND arrays "static const char preset${count}[] = { ${bytes} };\n")

    # Category and name become C++ string literals: escape what a literal cannot hold as is.
    foreach(var category name)
        string(REPLACE "\\" "\\\\" ${var} "${${var}}")
        string(REPLACE "\"" "\\\"" ${var} "${${var}}")
    endforeach()
    string(APPEND rows "    { ${since}, u8\"${category}\", u8\"${name}\", preset${count}, ${size} },\n")
    math(EXPR count "${count} + 1")
endforeach()

# An empty bank (while the generator writes the first one) still needs an array to define.
if(count EQUAL 0)
    set(rows "    { 0, \"\", \"\", \"\", 0 },\n")
endif()

file(WRITE "${OUTPUT}" "// Generated from ${INDEX} by cmake/EmbedFactoryBank.cmake; do not edit.
#include \"persistence/FactoryBank.h\"

namespace
{
${arrays}
} // namespace

namespace Quorvane::factorybankdata
{
const EmbeddedPreset presets[] = {
${rows}};
const int numPresets = ${count};
} // namespace Quorvane::factorybankdata
")
