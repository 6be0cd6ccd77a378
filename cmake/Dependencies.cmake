# Every third-party package comes from Debian (scripts/install-deps installs them).
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(OpenAL REQUIRED)
find_package(Freetype REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ODE REQUIRED IMPORTED_TARGET ode)
pkg_check_modules(XIPH REQUIRED IMPORTED_TARGET ogg vorbis vorbisfile vorbisenc theoradec theoraenc theora)

find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
add_library(FreeImage::FreeImage UNKNOWN IMPORTED)
set_target_properties(FreeImage::FreeImage PROPERTIES
    IMPORTED_LOCATION ${FREEIMAGE_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${FREEIMAGE_INCLUDE_DIR})

if(TESSARINE_TESTS OR TESSARINE_BENCH)
    # The benches that draw borrow the tests' resource world, which keeps its files in a scratch folder.
    find_package(GTest REQUIRED CONFIG)
endif()
if(TESSARINE_BENCH)
    find_package(benchmark REQUIRED)
endif()
