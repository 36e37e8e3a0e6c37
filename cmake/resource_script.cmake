# cmake -DRC_TOOL=refontis-make-rc -DMANIFEST=file -DICON=file -DDATA_DIR=dir -DOUTPUT=file.rc
#       -P resource_script.cmake
# The Windows resource script, with every resource that DATA_DIR/resources.list names.
file(STRINGS ${DATA_DIR}/resources.list lines ENCODING UTF-8 REGEX "^[A-Z_]+ +[0-9]+ +.+$")
set(resources "")
foreach(line ${lines})
  string(REGEX MATCH "^([A-Z_]+) +([0-9]+) +(.+)$" _ "${line}")
  list(APPEND resources "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${DATA_DIR}/${CMAKE_MATCH_3}")
endforeach()
execute_process(COMMAND ${RC_TOOL} ${MANIFEST} ${ICON} ${resources} OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${RC_TOOL} failed (${result})")
endif()
