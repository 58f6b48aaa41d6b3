# Permission catalogue, the window grants and the admission check built from them.
target_sources(penrill_config PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/permission_catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission_catalogue_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_grants.cpp)

add_executable(permissions_tests ${CMAKE_CURRENT_LIST_DIR}/tests/permissions_test.cpp)
target_link_libraries(permissions_tests PRIVATE penrill_config GTest::gtest_main)
gtest_discover_tests(permissions_tests)
