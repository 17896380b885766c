"""An image from memory at 1:1 through canvas.image, beside the
conventional NumPy conversion of the same pixels into canvas.pixels (each
channel truncated and shifted into RGB565, stored through the view). The
demo's 320 x 240 canvas, an RGB and an RGBA array. Prints each median and
the ratio (the goal: at most 0.5).

    bench_python_image [--benchmark_repetitions=N]   (other flags ignored)
"""
import statistics
import sys
import timeit

import numpy as np

import lcd2inch


def numpy_conversion(canvas, rgb):
    r = rgb[:, :, 0].astype(np.uint16)
    g = rgb[:, :, 1].astype(np.uint16)
    b = rgb[:, :, 2].astype(np.uint16)
    canvas.pixels[:, :] = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


def median_seconds(call, repetitions):
    timer = timeit.Timer(call)
    number, _ = timer.autorange()
    return statistics.median(t / number for t in timer.repeat(repetitions, number))


def main(argv):
    repetitions = 5
    for argument in argv:
        if argument.startswith("--benchmark_repetitions="):
            repetitions = int(argument.split("=", 1)[1])
    rng = np.random.default_rng(1)
    canvas = lcd2inch.Canvas()
    for channels in (3, 4):
        pixels = rng.integers(0, 256, size=(240, 320, channels), dtype=np.uint8)
        if channels == 4:
            pixels[:, :, 3] = 255
        mine = median_seconds(lambda: canvas.image(pixels), repetitions)
        numpy = median_seconds(lambda: numpy_conversion(canvas, pixels), repetitions)
        print(f"canvas.image, {channels} channels: {mine * 1e6:8.1f} us   "
              f"NumPy conversion: {numpy * 1e6:8.1f} us   "
              f"ratio {mine / numpy:.2f} (goal: at most 0.5)")


if __name__ == "__main__":
    main(sys.argv[1:])
