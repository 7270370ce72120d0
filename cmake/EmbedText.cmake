# Writes OUTPUT: a C++ source defining `const char* const SYMBOL` that holds
# the text of INPUT. Usage: cmake -DINPUT=.. -DOUTPUT=.. -DSYMBOL=ns::name -P EmbedText.cmake
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${SYMBOL}")
set(ns "${CMAKE_MATCH_1}")
set(name "${CMAKE_MATCH_2}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
namespace ${ns} {
namespace { const char data[] = {${bytes} '\\0'}; }
extern const char* const ${name};
const char* const ${name} = data;
}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
