# Page-call records: argument reading and answering.
target_sources(penrill_shell_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/command_call.cpp)

add_executable(command_call_tests ${CMAKE_CURRENT_LIST_DIR}/tests/command_call_test.cpp)
target_link_libraries(command_call_tests PRIVATE penrill_shell_core GTest::gtest_main)
gtest_discover_tests(command_call_tests)
