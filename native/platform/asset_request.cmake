# Request-to-asset serving: part of the platform-neutral shell core.
target_sources(penrill_shell_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/asset_request.cpp)
target_sources(shell_core_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/asset_request_test.cpp)
target_sources(penrill_shell_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/content_policy.cpp)
