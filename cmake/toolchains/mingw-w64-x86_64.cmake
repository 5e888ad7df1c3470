# 64-bit Windows programs with mingw-w64:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DZENTRIVO_WINDOWS_DEPS=$(scripts/windows-deps.sh --print-prefix) ...
set(ZENTRIVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(ZENTRIVO_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
