# TestBrowser: drives a session in-process through the web layer's dispatch.
add_library(tramonda_test_browser STATIC ${CMAKE_CURRENT_SOURCE_DIR}/browser/test_browser.cpp)
target_link_libraries(tramonda_test_browser PUBLIC tramonda_web)
