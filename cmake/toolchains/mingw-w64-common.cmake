# Shared part of the mingw-w64 toolchain files; ZENTRIVO_MINGW_TRIPLET is set by the caller.
#
# The static libraries come from the prefix that scripts/windows-deps.sh builds; it is
# passed as -DZENTRIVO_WINDOWS_DEPS=<prefix> or in the environment variable of that name.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZENTRIVO_MINGW_PROCESSOR})

# The plain <triplet>-gcc names are the win32-thread compilers, which have no std::thread.
set(CMAKE_C_COMPILER ${ZENTRIVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENTRIVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENTRIVO_MINGW_TRIPLET}-windres)

if(NOT ZENTRIVO_WINDOWS_DEPS AND DEFINED ENV{ZENTRIVO_WINDOWS_DEPS})
  set(ZENTRIVO_WINDOWS_DEPS "$ENV{ZENTRIVO_WINDOWS_DEPS}")
endif()
# try_compile projects read this file again; they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZENTRIVO_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${ZENTRIVO_MINGW_TRIPLET})
if(ZENTRIVO_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${ZENTRIVO_WINDOWS_DEPS}")
  # FindwxWidgets runs this wx-config; the host's one would describe the GTK build.
  set(wxWidgets_CONFIG_EXECUTABLE "${ZENTRIVO_WINDOWS_DEPS}/bin/wx-config"
      CACHE FILEPATH "wx-config of the Windows dependency prefix")
  set(ENV{PKG_CONFIG_LIBDIR} "${ZENTRIVO_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Libraries, headers and packages only from the Windows roots; programs (wx-config aside)
# run on this machine and come from its own paths.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every dependency is a static library; the import libraries beside them are not wanted.
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ZLIB_USE_STATIC_LIBS TRUE)

# Programs carry their C and C++ runtimes, so they run without any DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
