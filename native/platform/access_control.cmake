# The shell's admission check for page calls and opener URLs.
target_sources(penrill_shell_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/access_control.cpp)

add_executable(access_control_tests ${CMAKE_CURRENT_LIST_DIR}/tests/access_control_test.cpp)
target_link_libraries(access_control_tests PRIVATE penrill_shell_core GTest::gtest_main)
gtest_discover_tests(access_control_tests)
