# cmake -DTOOL=refontis-patch -DPROGRAM=refontis-program -DSETTINGS=updater.ini -DFONTS=data/fonts
#       -DWORK=dir -DOUT=dir -DRESULT=file -P make_demo_updater.cmake
# Makes the demo updater as a maker would: a maker folder (updater.ini, old/<stem>.otf,
# new/<stem>.otf) put together from the repository's fonts/old/<stem>.old.otf and
# fonts/new/<stem>.new.otf, then refontis-patch make-updater --program PROGRAM into OUT; the
# updater it made is copied to RESULT.
#
# The repository keeps its fonts under names no patch stem fits, so that an updater run on a
# development machine never revises them. The maker folder below carries the fitting names; it
# lies nine folders below WORK, deeper than the search ever looks from any drive root (seven
# folders), and is deleted again once make-updater has run.
set(maker ${WORK}/1/2/3/4/5/6/7/8/maker)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${maker}/old ${maker}/new)
file(COPY_FILE ${SETTINGS} ${maker}/updater.ini)
file(GLOB old_fonts ${FONTS}/old/*.old.otf)
foreach(old ${old_fonts})
  get_filename_component(name ${old} NAME)
  string(REGEX REPLACE "\\.old\\.otf$" "" stem ${name})
  file(COPY_FILE ${old} ${maker}/old/${stem}.otf)
  if(EXISTS ${FONTS}/new/${stem}.new.otf)
    file(COPY_FILE ${FONTS}/new/${stem}.new.otf ${maker}/new/${stem}.otf)
  endif()
endforeach()
execute_process(COMMAND ${TOOL} make-updater --program ${PROGRAM} ${maker} ${OUT}
                RESULT_VARIABLE result OUTPUT_QUIET)
file(REMOVE_RECURSE ${WORK})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "refontis-patch make-updater refused the demo data (${result})")
endif()
get_filename_component(made ${RESULT} NAME)
file(COPY_FILE ${OUT}/${made} ${RESULT})
