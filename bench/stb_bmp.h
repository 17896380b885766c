// stb_image, the BMP decoder only, built into the one benchmark program
// that includes this (where Debian's libstb-dev was found: LCD_HAVE_STB).
#ifndef BENCH_STB_BMP_H
#define BENCH_STB_BMP_H

#ifdef LCD_HAVE_STB
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
// Someone else's code, built here: its warnings are not ours to mend.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop
#endif

#endif
