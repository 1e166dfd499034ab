# Rasterises the given SVG files twice into fresh folders and compares every file written with
# the other run's and, where the build wrote it too, with the build's own output in BUILT: the
# art is byte for byte the same on every build. Every mask kind must have been written.
#   cmake -DPYTHON=... -DRSVG=... -DSCRIPT=raster_art.py -DSVGS="a.svg;b.svg" -DBUILT=DIR
#         -DWORK=DIR -P raster_twice.cmake
string(REPLACE "," ";" svgs "${SVGS}")
file(REMOVE_RECURSE ${WORK})
foreach(run a b)
  execute_process(COMMAND ${PYTHON} ${SCRIPT} --rsvg ${RSVG} --out ${WORK}/${run} --scales 1,2
                          ${svgs}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "raster_art.py failed: ${rc}")
  endif()
endforeach()
file(GLOB written RELATIVE ${WORK}/a ${WORK}/a/*.bmp)
list(LENGTH written count)
if(count EQUAL 0)
  message(FATAL_ERROR "nothing was written")
endif()
foreach(f IN LISTS written)
  set(others ${WORK}/b/${f})
  if(EXISTS ${BUILT}/${f})
    list(APPEND others ${BUILT}/${f})
  endif()
  foreach(other IN LISTS others)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${f} ${other}
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "${f} differs from ${other}")
    endif()
  endforeach()
endforeach()
foreach(kind _1.bmp _8.bmp _x2.bmp)
  if(NOT written MATCHES "${kind}")
    message(FATAL_ERROR "no ${kind} was written")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "${count} bitmaps, the same every time")
