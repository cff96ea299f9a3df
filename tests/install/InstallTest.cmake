# Installs the game into a scratch prefix and runs the installed executable from elsewhere: it must
# find the installed assets by itself. To tell them from the source tree's, the installed copy loses
# the first level's configuration, and the run's trace must say so.
string(RANDOM LENGTH 12 tag)
set(prefix "${SCRATCH}/contort-install-${tag}")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}" --component Unspecified
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/contort share/contort/assets/Scenes/Main.json)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(REMOVE "${prefix}/share/contort/assets/LevelConfig/Level00001.json")
execute_process(COMMAND "${prefix}/bin/contort" --headless --frames 3 --data-dir "${prefix}/data"
                        --trace "${prefix}/trace.ndjson"
                WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game failed (${rc}): ${out}")
endif()
file(READ "${prefix}/trace.ndjson" trace)
file(REMOVE_RECURSE "${prefix}")
if(NOT trace MATCHES "no level configuration at LevelConfig/Level00001")
  message(FATAL_ERROR "the installed game did not read its installed assets:\n${trace}")
endif()
