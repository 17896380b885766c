# A test that cannot be built here, kept in the suite as one that skips:
# CTest counts it as skipped, and its output says why as a skipping
# GoogleTest does ("<file>:<line>: Skipped", then the reason, which names the
# Debian package that brings what is missing). The line is put together
# by the script, so that CTest's log of the command does not hold it too.
#   lcd_skipped_test(NAME FILE:LINE REASON)
set(LCD_SKIPPED_TEST_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
# REASON holds no ";", which would split it.
function(lcd_skipped_test name where reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DWHERE=${where} -DREASON=${reason}
           -P ${LCD_SKIPPED_TEST_SCRIPT})
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "[:] Skipped")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${WHERE}: Skipped\n${REASON}")
endif()
