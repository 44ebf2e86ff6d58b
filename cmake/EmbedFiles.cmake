# cmake -DOUTPUT=<file.cpp> -DSOURCE_DIR=<dir> -DFILES=<a,b,...> -P EmbedFiles.cmake
# Writes a C++ source that holds each file's bytes, for EmbeddedFiles() (src/web/embedded_files.h):
# the page's files become part of the program, so no file beside it can be missing or changed.
string(REPLACE "," ";" FILES "${FILES}")
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS FILES)
    file(READ ${SOURCE_DIR}/${name} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "const unsigned char kFile${index}[] = {${bytes}0x00};\n")
    string(APPEND entries
        "    {\"${name}\", std::string_view(reinterpret_cast<const char*>(kFile${index}), ${size})},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
"// Made by cmake/EmbedFiles.cmake from src/web/static; do not edit.
#include \"web/embedded_files.h\"

namespace serwer {
namespace {
${arrays}
const EmbeddedFile kFiles[] = {
${entries}};
}  // namespace

std::span<const EmbeddedFile> EmbeddedFiles() {
    return kFiles;
}

}  // namespace serwer
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
