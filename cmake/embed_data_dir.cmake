# cmake -DDATA_DIR=dir -DOUTPUT=embedded_resources.cpp -P embed_data_dir.cmake
# Writes one C++ source holding every resource that DATA_DIR/resources.list names (TYPE ID PATH,
# PATH relative to DATA_DIR) and the function that registers them.
file(STRINGS ${DATA_DIR}/resources.list lines ENCODING UTF-8 REGEX "^[A-Z_]+ +[0-9]+ +.+$")
set(arrays "")
set(registrations "")
foreach(line ${lines})
  string(REGEX MATCH "^([A-Z_]+) +([0-9]+) +(.+)$" _ "${line}")
  set(type ${CMAKE_MATCH_1})
  set(id ${CMAKE_MATCH_2})
  set(symbol refontis_resource_${type}_${id})
  file(READ "${DATA_DIR}/${CMAKE_MATCH_3}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" body "${body}")
  string(APPEND arrays "alignas(4) const unsigned char ${symbol}[] = {\n${body}0};\n"
                       "const std::size_t ${symbol}_size = ${size};\n\n")
  string(APPEND registrations "  table.Add(\"${type}\", ${id}, {${symbol}, ${symbol}_size});\n")
endforeach()
file(WRITE ${OUTPUT}.new
"// Generated from ${DATA_DIR}/resources.list: the embedded resources.
#include <cstddef>

#include \"platform/resource_table.h\"

namespace {

${arrays}}  // namespace

namespace refontis {

void RegisterEmbeddedResources(platform::ResourceTable& table) {
${registrations}}

}  // namespace refontis
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
