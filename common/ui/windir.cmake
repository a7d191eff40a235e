# The window directory: main windows on the session bus (no widgets).
add_library(velmora_windir STATIC ${CMAKE_CURRENT_LIST_DIR}/WindowDirectory.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowDirectory.h)
target_include_directories(velmora_windir PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velmora_windir PUBLIC Qt6::Core Qt6::DBus)
