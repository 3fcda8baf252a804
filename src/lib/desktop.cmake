# The desktop side of the shell: setup hook, close to tray, tray handlers and second launch.
add_library(sablo_desktop STATIC ${CMAKE_CURRENT_LIST_DIR}/setup_app.cpp ${CMAKE_CURRENT_LIST_DIR}/window_handlers.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/launch_log.cpp)
target_include_directories(sablo_desktop PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sablo_desktop PUBLIC appshell_tray sablo_common
                                    PRIVATE appshell_deep_link appshell_window_state appshell_autostart)
