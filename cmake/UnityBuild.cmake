# Unity builds: each target's sources compile in batches, so the Qt and sanitizer headers are
# parsed once per batch instead of once per source. CI turns it on; day-to-day builds keep it off,
# since a change then recompiles a whole batch.
option(ZENTU_UNITY "Compile the sources of each target in batches" OFF)
if(ZENTU_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  # why: a type in an anonymous namespace of one source counts as "from a header" once the source
  # is included into a batch; the warning is a false positive there.
  target_compile_options(zentu_options INTERFACE -Wno-subobject-linkage)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/UnityAlone.cmake)

# Sources whose file-local names clash with those of another source of the same target compile
# on their own. Called once every target exists, because the property belongs to the folder that
# made the target.
function(zentu_unity_keep_alone)
  if(NOT ZENTU_UNITY)
    return()
  endif()
  foreach(src IN LISTS ZENTU_UNITY_ALONE)
    string(REGEX MATCH "^(Lib/[^/]+|tests/[^/]+|src/tools/[^/]+|src)/" dir "${src}")
    if(NOT dir)
      message(FATAL_ERROR "No target folder for ${src}")
    endif()
    if(dir MATCHES "^tests/" AND NOT ZENTU_BUILD_TESTS)
      continue()
    endif()
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${src}
      DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
