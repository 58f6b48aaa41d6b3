# The built front end becomes constant data of penrill_config: brotli blobs laid
# out by a generated assembler file, and a perfect-hash table generated beside it.
find_program(PENRILL_NODE node REQUIRED)
set(PENRILL_ASSET_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/../../tools/embed-assets.mjs)
cmake_path(NORMAL_PATH PENRILL_ASSET_GENERATOR)
set(PENRILL_INLINE_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/../../tools/inline-scripts.mjs)
cmake_path(NORMAL_PATH PENRILL_INLINE_SCRIPTS)

set(_penrill_assets_out ${CMAKE_BINARY_DIR}/generated/assets)
if(NOT EXISTS ${PENRILL_WEB_DIST}/index.html)
  message(WARNING "${PENRILL_WEB_DIST}/index.html does not exist yet; build the front end before penrill_config")
endif()

# The generator rewrites its outputs only when their content changes and names
# blobs after their content, so a rerun after an identical front-end build is
# cheap and the .S (which names every blob) changes whenever any blob does.
add_custom_command(
  OUTPUT ${_penrill_assets_out}/embedded_assets.stamp
  BYPRODUCTS ${_penrill_assets_out}/embedded_assets_data.S ${_penrill_assets_out}/embedded_assets_table.cpp
  COMMAND ${PENRILL_NODE} ${PENRILL_ASSET_GENERATOR} ${PENRILL_WEB_DIST} ${_penrill_assets_out}
  COMMAND ${CMAKE_COMMAND} -E touch ${_penrill_assets_out}/embedded_assets.stamp
  DEPENDS ${PENRILL_WEB_DIST}/index.html ${PENRILL_ASSET_GENERATOR} ${PENRILL_INLINE_SCRIPTS}
  COMMENT "Embedding the front end from ${PENRILL_WEB_DIST}"
  VERBATIM)

target_sources(penrill_config PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/embedded_assets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/embedded_assets.S
  ${_penrill_assets_out}/embedded_assets.stamp
  ${_penrill_assets_out}/embedded_assets_data.S
  ${_penrill_assets_out}/embedded_assets_table.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/embedded_assets.S PROPERTIES
  COMPILE_OPTIONS "-Wa,-I${CMAKE_CURRENT_LIST_DIR}"
  OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/default-icon.rgba)
target_link_libraries(penrill_config PRIVATE PkgConfig::BROTLI)

# A small known front end, embedded under its own symbols, for the tests.
set(_penrill_fixture_dist ${CMAKE_CURRENT_LIST_DIR}/tests/fixture-dist)
set(_penrill_fixture_out ${CMAKE_CURRENT_BINARY_DIR}/generated/fixture-assets)
file(GLOB_RECURSE _penrill_fixture_files CONFIGURE_DEPENDS ${_penrill_fixture_dist}/*)
add_custom_command(
  OUTPUT ${_penrill_fixture_out}/fixture_assets.stamp
  BYPRODUCTS ${_penrill_fixture_out}/fixture_assets_data.S ${_penrill_fixture_out}/fixture_assets_table.cpp
  COMMAND ${PENRILL_NODE} ${PENRILL_ASSET_GENERATOR} --prefix fixture ${_penrill_fixture_dist} ${_penrill_fixture_out}
  COMMAND ${CMAKE_COMMAND} -E touch ${_penrill_fixture_out}/fixture_assets.stamp
  DEPENDS ${_penrill_fixture_files} ${PENRILL_ASSET_GENERATOR} ${PENRILL_INLINE_SCRIPTS}
  COMMENT "Embedding the test fixture front end"
  VERBATIM)

add_executable(embedded_assets_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/embedded_assets_test.cpp
  ${_penrill_fixture_out}/fixture_assets.stamp
  ${_penrill_fixture_out}/fixture_assets_data.S
  ${_penrill_fixture_out}/fixture_assets_table.cpp)
target_compile_definitions(embedded_assets_tests PRIVATE PENRILL_FIXTURE_DIST="${_penrill_fixture_dist}")
target_link_libraries(embedded_assets_tests PRIVATE penrill_config PkgConfig::GLIB GTest::gtest_main)
gtest_discover_tests(embedded_assets_tests)
