# cmake -P script: release build + install of designmap, then a consumer.
file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
set(prefix ${WORK_DIR}/prefix)
set(consumer ${WORK_DIR}/consumer)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

cmake_host_system_information(RESULT cores QUERY NUMBER_OF_PHYSICAL_CORES)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release
    -DDESIGNMAP_BUILD_TESTS=OFF -DDESIGNMAP_BUILD_BENCHMARKS=OFF
    -DCMAKE_INSTALL_PREFIX=${prefix})
run(${CMAKE_COMMAND} --build ${build} --parallel ${cores})
run(${CMAKE_COMMAND} --install ${build})

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${consumer} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${consumer})
run(${consumer}/consumer)
file(REMOVE ${WORK_DIR}/consumer.db)
run(${CMAKE_COMMAND} -E env DESIGNMAP_DB=${WORK_DIR}/consumer.db ${consumer}/consumer_setup)

# The installed tool finds its installed message catalog: the demo runs and
# speaks the catalog's texts, not its keys.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DESIGNMAP_CATALOG --unset=DESIGNMAP_DB
                        HSK_PRB_TMP=${WORK_DIR}/scratch NO_COLOR=1
                        ${prefix}/bin/designmap demo ${WORK_DIR}/demo
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed designmap demo failed (${rc}): ${out}${err}")
endif()
if(NOT out MATCHES "Design map of" OR out MATCHES "Tool\\.")
  message(FATAL_ERROR "the installed designmap demo did not speak its catalog: ${out}")
endif()
