# The bundle's resources are copied into the build tree, and the programs built
# here read that copy: running or testing a build never touches the checkout's
# resources/. Each file is copied again only when its source changed.
file(GLOB_RECURSE orvanta_resource_files CONFIGURE_DEPENDS
  RELATIVE ${CMAKE_SOURCE_DIR}/resources ${CMAKE_SOURCE_DIR}/resources/*)
set(ORVANTA_BUILD_RESOURCES ${CMAKE_BINARY_DIR}/resources)
set(orvanta_resource_copies)
foreach(file IN LISTS orvanta_resource_files)
  set(copy ${ORVANTA_BUILD_RESOURCES}/${file})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/${file} ${copy}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/${file}
    VERBATIM)
  list(APPEND orvanta_resource_copies ${copy})
endforeach()
add_custom_target(orvanta_resources ALL DEPENDS ${orvanta_resource_copies})
