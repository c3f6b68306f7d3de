# tolvix: the topology generator and the atom typer; everything but main goes into a
# library the tests link.
file(GLOB TOLVIX_SOURCES CONFIGURE_DEPENDS tolvix/src/*.cpp)
list(FILTER TOLVIX_SOURCES EXCLUDE REGEX "/main\\.cpp$")
if(TOLVIX_SOURCES)
  add_library(tolvix_core STATIC ${TOLVIX_SOURCES})
  target_include_directories(tolvix_core PUBLIC tolvix/src)
  target_link_libraries(tolvix_core PUBLIC pravex_common Boost::boost Eigen3::Eigen m)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tolvix/src/main.cpp)
    add_executable(tolvix tolvix/src/main.cpp)
    target_link_libraries(tolvix PRIVATE tolvix_core)
  endif()
endif()
