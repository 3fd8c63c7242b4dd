# Writes a C++ source that holds the bytes of a text file as an array, so that a long text ships inside
# the binary without a string literal longer than compilers must accept.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<function> -DNAMESPACE=<ns> -P embed_text.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT} by embed_text.cmake; edit that file instead.\n"
    "#include <string_view>\n\n"
    "namespace ${NAMESPACE} {\n"
    "namespace {\n"
    "constexpr char bytes[] = {\n${bytes}};\n"
    "}  // namespace\n\n"
    "std::string_view ${NAME}() {\n"
    "    return {bytes, sizeof bytes};\n"
    "}\n\n"
    "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
