# tolvix: the topology generator and the atom typer; everything but main goes into a
# library the tests link.

# The CGenFF 3.1 parameter text is third-party data that the project does not carry: the
# build takes it from this path and embeds it into the library, so nothing is read at run time.
set(TOLVIX_CGENFF_PRM "${CMAKE_SOURCE_DIR}/../shared/data/cgenff/par_all36_cgenff.prm"
  CACHE FILEPATH "CGenFF 3.1 parameter file (par_all36_cgenff.prm) embedded into tolvix")

file(GLOB TOLVIX_SOURCES CONFIGURE_DEPENDS tolvix/src/*.cpp)
list(FILTER TOLVIX_SOURCES EXCLUDE REGEX "/main\\.cpp$")
if(TOLVIX_SOURCES)
  if(NOT EXISTS "${TOLVIX_CGENFF_PRM}" OR IS_DIRECTORY "${TOLVIX_CGENFF_PRM}")
    message(FATAL_ERROR
      "tolvix needs the CGenFF 3.1 parameter file par_all36_cgenff.prm, not found at\n"
      "  ${TOLVIX_CGENFF_PRM}\n"
      "It is part of the public CHARMM General Force Field distribution: the CHARMM force-field "
      "files (toppar) of the MacKerell laboratory, University of Maryland "
      "(http://mackerell.umaryland.edu/charmm_ff.shtml), also in the toppar directory of "
      "openmm/openmmforcefields (charmm/toppar/par_all36_cgenff.prm). Put it there or configure "
      "with -DTOLVIX_CGENFF_PRM=/path/to/par_all36_cgenff.prm.")
  endif()
  if(TOLVIX_CGENFF_PRM MATCHES "[\"\n\\\\]")
    message(FATAL_ERROR "TOLVIX_CGENFF_PRM must not contain quotes, backslashes or line feeds: ${TOLVIX_CGENFF_PRM}")
  endif()
  # The text is included byte for byte by the assembler, which copes with any size and any
  # bytes, where a generated string literal would not.
  enable_language(ASM)
  set(TOLVIX_CGENFF_ASM "${CMAKE_BINARY_DIR}/generated/CGenFFText.S")
  configure_file(cmake/CGenFFText.S.in "${TOLVIX_CGENFF_ASM}" @ONLY)
  set_source_files_properties("${TOLVIX_CGENFF_ASM}" PROPERTIES OBJECT_DEPENDS "${TOLVIX_CGENFF_PRM}")

  add_library(tolvix_core STATIC ${TOLVIX_SOURCES} "${TOLVIX_CGENFF_ASM}")
  target_include_directories(tolvix_core PUBLIC tolvix/src)
  target_link_libraries(tolvix_core PUBLIC pravex_common Boost::boost Eigen3::Eigen m)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tolvix/src/main.cpp)
    add_executable(tolvix tolvix/src/main.cpp)
    target_link_libraries(tolvix PRIVATE tolvix_core)
  endif()
endif()
