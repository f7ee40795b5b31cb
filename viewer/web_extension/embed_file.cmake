# Writes INPUT's bytes as a C++ array named NAME into OUTPUT, so that the
# viewer can carry a file inside its own executable.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" hex_length)
math(EXPR length "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," array "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n"
  "extern const unsigned char ${NAME}[] = {${array}};\n"
  "extern const std::size_t ${NAME}Size = ${length};\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
