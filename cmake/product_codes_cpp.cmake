# cmake -DSETTINGS=updater.ini -DOUTPUT=product_codes.cpp -P product_codes_cpp.cmake
# The product codes of a maker's settings (products=, separated by commas) as the search's table.
file(STRINGS ${SETTINGS} product_lines ENCODING UTF-8 REGEX "^products=")
string(REGEX REPLACE "^products=" "" product_text "${product_lines}")
string(REPLACE "," ";" code_list "${product_text}")
set(codes "")
foreach(code ${code_list})
  string(STRIP "${code}" code)
  string(APPEND codes "      \"${code}\",\n")
endforeach()
file(WRITE ${OUTPUT}.new
"// Generated from ${SETTINGS}.
#include \"search/folder_check_ctrl.h\"

namespace refontis {

const std::vector<std::string>& ProductCodes() {
  static const std::vector<std::string> codes = {
${codes}  };
  return codes;
}

}  // namespace refontis
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
