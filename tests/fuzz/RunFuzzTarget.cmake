# Runs a libFuzzer target over its seed corpus and then fuzzes it for a few seconds: new
# inputs go to a folder of the build tree, the seeds stay as they are. The malloc limit
# makes a reservation that no input justifies fail like a crash.
# Arguments: -DTARGET=<program> -DSEEDS=<seed folder> -DWORK=<folder> -DSECONDS=<n>
# [-DDICT=<dictionary>]
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
set(dictionary)
if(DICT)
  set(dictionary -dict=${DICT})
endif()
execute_process(COMMAND ${TARGET} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=256 ${dictionary}
                        -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(GLOB found ${WORK}/crash-* ${WORK}/leak-* ${WORK}/oom-* ${WORK}/timeout-*)
  message(FATAL_ERROR "${TARGET} failed (${result}); inputs kept: ${found}")
endif()
