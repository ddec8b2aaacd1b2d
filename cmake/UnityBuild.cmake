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
  # why: the property stream and the spin edit each name a type TValueType; a batch that joins a
  # user of each fails, and which sources share a batch changes whenever a file is added. So
  # every source that includes the spin edit compiles on its own.
  set(alone ${ZENTU_UNITY_ALONE})
  file(GLOB_RECURSE candidates RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/Lib/*.cpp ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.cpp)
  foreach(src IN LISTS candidates)
    file(STRINGS ${PROJECT_SOURCE_DIR}/${src} uses REGEX "#include \"ExLib/run/edits/ExSpinEdit\\.h\"")
    if(uses)
      list(APPEND alone ${src})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES alone)
  foreach(src IN LISTS alone)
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
