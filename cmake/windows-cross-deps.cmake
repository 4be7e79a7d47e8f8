# Dependencies of the Windows cross build, taken from Debian's Linux packages:
# the header-only Asio and CLI11, and GoogleTest built from its sources with
# the MinGW-w64 compilers. Included by the toolchain file right after
# project(Velmora).
#
# /usr/include cannot go on the include path of a MinGW build (its C library
# headers would hide MinGW's), so the three header trees are linked into a
# folder of their own.
set(VELMORA_LINUX_HEADERS ${CMAKE_BINARY_DIR}/linux-headers)
file(MAKE_DIRECTORY ${VELMORA_LINUX_HEADERS})
foreach(entry asio asio.hpp CLI)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing: install libasio-dev and libcli11-dev")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${VELMORA_LINUX_HEADERS}/${entry} SYMBOLIC)
endforeach()
set(ASIO_INCLUDE_DIR ${VELMORA_LINUX_HEADERS} CACHE PATH "Asio headers" FORCE)

# find_package(CLI11) and find_package(GTest) elsewhere in the project are
# answered by these config files.
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/cli11-config.cmake
     "if(NOT TARGET CLI11::CLI11)\n"
     "  add_library(CLI11::CLI11 INTERFACE IMPORTED)\n"
     "  set_target_properties(CLI11::CLI11 PROPERTIES\n"
     "                        INTERFACE_INCLUDE_DIRECTORIES ${VELMORA_LINUX_HEADERS})\n"
     "endif()\n")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
     "# GoogleTest is built in this project from /usr/src/googletest.\n")

if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
  message(FATAL_ERROR "/usr/src/googletest is missing: install googletest")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
# GoogleTest looks for Python for its own tests, which are not built.
set(Python_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Debian's Python")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its cxx_library() names the targets GTest::gtest and GTest::gtest_main too.
