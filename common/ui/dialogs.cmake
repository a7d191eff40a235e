# About and splash boxes, the help window and the shell helpers that both
# programs share.
set(VELMORA_WEB_HOST "www.velmora-systems.com" CACHE STRING "Host name of the maker's web site")
set(VELMORA_SALES_MAIL "sales@velmora-systems.com" CACHE STRING "The maker's sales mail address")
set(VELMORA_SUPPORT_MAIL "support@velmora-systems.com" CACHE STRING "The maker's support mail address")

add_library(velmora_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ProductInfo.h
    ${CMAKE_CURRENT_LIST_DIR}/ProductInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Shell.h
    ${CMAKE_CURRENT_LIST_DIR}/Shell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HelpWindow.h
    ${CMAKE_CURRENT_LIST_DIR}/HelpWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AboutDialogs.h
    ${CMAKE_CURRENT_LIST_DIR}/AboutDialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogPlacement.h
    ${CMAKE_CURRENT_LIST_DIR}/DialogPlacement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageBox.h
    ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp
    ${CMAKE_SOURCE_DIR}/help/help.qrc)
target_include_directories(velmora_ui PUBLIC ${CMAKE_SOURCE_DIR}/common)
target_compile_definitions(velmora_ui PRIVATE
    VELMORA_WEB_HOST="${VELMORA_WEB_HOST}"
    VELMORA_SALES_MAIL="${VELMORA_SALES_MAIL}"
    VELMORA_SUPPORT_MAIL="${VELMORA_SUPPORT_MAIL}"
    VELMORA_VERSION="${PROJECT_VERSION}")
target_link_libraries(velmora_ui PUBLIC Qt6::Widgets Qt6::Gui Qt6::Core)
