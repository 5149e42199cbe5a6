# Every outside library the program links, found once here.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network WebKit WebKitWidgets Test)
find_package(Boost 1.74 REQUIRED COMPONENTS regex filesystem system)
find_package(OpenSSL REQUIRED)
find_package(GTest REQUIRED)

pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)

# wxWidgets: the base library only, never the GUI libraries.
find_program(WX_CONFIG wx-config REQUIRED)
execute_process(COMMAND ${WX_CONFIG} --cxxflags base OUTPUT_VARIABLE WX_CXXFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${WX_CONFIG} --libs base OUTPUT_VARIABLE WX_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(WX_CXXFLAGS_LIST UNIX_COMMAND "${WX_CXXFLAGS}")
separate_arguments(WX_LIBS_LIST UNIX_COMMAND "${WX_LIBS}")
add_library(wxbase INTERFACE)
target_compile_options(wxbase INTERFACE ${WX_CXXFLAGS_LIST})
target_link_libraries(wxbase INTERFACE ${WX_LIBS_LIST})

find_package(benchmark QUIET)

# Adds a static library from every source file in the calling folder.
function(loomstead_folder_library name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_src} ${_hdr})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
endfunction()

# Adds one GoogleTest program from every test source in the calling folder.
function(loomstead_test_program name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARGN} lp_testmain GTest::gtest)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The test main sets the environment (offscreen Qt, library and source
  # folders) itself: ctest's ENVIRONMENT property loses all but the first
  # entry when it passes through test discovery.
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT 300)
endfunction()

# Gives discovered tests of a program (named as GoogleTest names them) a
# longer CTest timeout, for tests that legitimately do much work (each case
# a program of its own): their waits stay bounded by the events they wait
# for. ctest reads the file after the discovered tests.
function(loomstead_test_timeout name seconds)
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_timeouts.cmake)
  set(_text "")
  foreach(_test ${ARGN})
    string(APPEND _text "set_tests_properties(\"${name}.${_test}\" PROPERTIES TIMEOUT ${seconds})\n")
  endforeach()
  file(WRITE ${_file} "${_text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
endfunction()

# Registers the tests of a program once more for each further screen
# density (the program's own registration runs at 96 DPI), named
# "<name>.dpi<N>.<test>". filter: a GoogleTest filter choosing the tests
# whose look depends on the density. QT_FONT_DPI is the one entry of the
# environment, which survives discovery; the test main does not override it.
function(loomstead_tests_at_dpis name filter)
  foreach(dpi ${ARGN})
    gtest_discover_tests(${name} TEST_PREFIX "${name}.dpi${dpi}." TEST_FILTER "${filter}" DISCOVERY_TIMEOUT 60
                         DISCOVERY_MODE PRE_TEST
                         PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_FONT_DPI=${dpi}")
  endforeach()
endfunction()
include(GoogleTest)
