# cmake -DRC_TOOL=refontis-make-rc -DMANIFEST=file -DICON=file -DOUTPUT=file.rc
#       -P resource_script.cmake
# The prebuilt program's Windows resource script: dialogs, strings, icon, manifest, version.
# Its configuration and patches are put in by refontis-patch make-updater.
execute_process(COMMAND ${RC_TOOL} ${MANIFEST} ${ICON} OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${RC_TOOL} failed (${result})")
endif()
