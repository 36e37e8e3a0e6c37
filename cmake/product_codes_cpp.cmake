# cmake -DCODES=product_codes.txt -DOUTPUT=product_codes.cpp -P product_codes_cpp.cmake
# The product codes, one a line, as the search's table.
file(STRINGS ${CODES} code_lines REGEX "^[0-9]+$")
set(codes "")
foreach(code ${code_lines})
  string(APPEND codes "      \"${code}\",\n")
endforeach()
file(WRITE ${OUTPUT}.new
"// Generated from ${CODES}.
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
