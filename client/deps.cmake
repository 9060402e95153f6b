target_link_libraries(yeln_client_core PUBLIC yeln_archive)

# The client tests build their game data with the fixture kit. The test target
# is created after this file is read, so the link waits for the end of the directory.
function(_yeln_client_test_deps)
  if(TARGET yeln_client_tests)
    target_link_libraries(yeln_client_tests PRIVATE yeln_fixture_kit)
  endif()
endfunction()
cmake_language(DEFER CALL _yeln_client_test_deps)
