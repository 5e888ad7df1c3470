# Compiles through ccache when it is installed and no launcher was chosen: a second run of
# the test stages on the same machine then takes its objects from the cache (kept outside
# the repository, in ccache's own folder). Paths are taken relative to the source folder,
# so clones in other places share the cache. ZENTRIVO_CCACHE=OFF compiles directly.
option(ZENTRIVO_CCACHE "Compile through ccache when it is installed" ON)
if(ZENTRIVO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(ZENTRIVO_CCACHE_PROGRAM ccache)
  if(ZENTRIVO_CCACHE_PROGRAM)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
        ${ZENTRIVO_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()
