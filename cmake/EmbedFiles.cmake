# Writes a C++ source that holds files' bytes, each as a std::string_view:
#   cmake -DOUTPUT=out.cpp -DNAMESPACE=ns "-DFILES=name=path;name=path" -P EmbedFiles.cmake
# As bytes, not a string literal: no delimiter or escape in a file can end it early.
set(source "// Generated from the files named below; edit those, not this.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
foreach(pair IN LISTS FILES)
  string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$" matched "${pair}")
  if(NOT matched)
    message(FATAL_ERROR "EmbedFiles: '${pair}' is not name=path")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(path "${CMAKE_MATCH_2}")
  file(READ "${path}" bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR length "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  # Lines of 16 bytes, so that a compiler's messages about the file stay readable.
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
  get_filename_component(file_name "${path}" NAME)
  string(APPEND source "\n// ${file_name}\nstatic constexpr char ${name}Bytes[${length} + 1] = {\n${bytes}'\\0'};\n"
         "extern const std::string_view ${name}{${name}Bytes, ${length}};\n")
endforeach()
string(APPEND source "\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.new" "${source}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
