# 32-bit Windows programs with mingw-w64:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake \
#         -DZENTRIVO_WINDOWS_DEPS=$(scripts/windows-deps.sh --arch i686 --print-prefix) ...
set(ZENTRIVO_MINGW_TRIPLET i686-w64-mingw32)
set(ZENTRIVO_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
