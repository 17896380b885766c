// The touch's geometry: the three-point calibration, its file, the
// targets, and native points turned to a canvas's rotation.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/whole_file.h"
#include "lcd2inch/input.hpp"

namespace lcd2inch {
namespace {

// Compared as a whole line when reading, so changing it makes files already written unreadable.
constexpr char FILE_HEADER[] = "lcd2inch-calibration 1";
// Readings closer to one line than this (twice the triangle's area, in
// raw units squared) give no usable transform.
constexpr double LEAST_AREA = 1.0;

// Twice the signed area of the triangle, its sign depending on the order of the points: (0,0),
// (10,0), (0,10) give 100. The conversion to double comes before the products, so large readings
// do not overflow an int.
double determinant(const std::array<Point, 3> &p)
{
    return double(p[0].x) * (p[1].y - p[2].y) - double(p[1].x) * (p[0].y - p[2].y) +
           double(p[2].x) * (p[0].y - p[1].y);
}

// The coefficients (u, v, w) with u X + v Y + w = target for the three
// readings, by Cramer's rule.
std::array<double, 3> solve(const std::array<Point, 3> &raw, double det, const std::array<int, 3> &target)
{
    // The caller must have ruled out a determinant near zero. For readings (0,0), (10,0), (0,10)
    // with targets 5, 25, 5 the determinant is 100 and the result is u = 2, v = 0, w = 5: reading
    // X = 10 gives 2 * 10 + 5 = 25.
    const double X0 = raw[0].x, X1 = raw[1].x, X2 = raw[2].x;
    const double Y0 = raw[0].y, Y1 = raw[1].y, Y2 = raw[2].y;
    const double t0 = target[0], t1 = target[1], t2 = target[2];
    const double u = (t0 * (Y1 - Y2) - t1 * (Y0 - Y2) + t2 * (Y0 - Y1)) / det;
    const double v = (X0 * (t1 - t2) - X1 * (t0 - t2) + X2 * (t0 - t1)) / det;
    const double w = (X0 * (Y1 * t2 - Y2 * t1) - X1 * (Y0 * t2 - Y2 * t0) + X2 * (Y0 * t1 - Y1 * t0)) / det;
    return {u, v, w};
}

Error file_error(const std::string &path, const std::string &why)
{
    return Error{Fault::file, "calibration " + path + ": " + why};
}

}  // namespace

const char *kind_name(Event::Kind kind)
{
    // Indexed by the enum's value, so the order here must follow that of Event::Kind.
    static const char *const NAMES[] = {"key_down", "key_up", "key_repeat", "touch_down", "touch_move", "touch_up"};
    return NAMES[int(kind)];
}

std::map<std::string, int> joystick_preset()
{
    return {{"up", 6},     {"down", 19}, {"left", 5},  {"right", 26},
            {"press", 13}, {"key1", 21}, {"key2", 20}, {"key3", 16}};
}

Result<Calibration> Calibration::from_targets(const std::array<Point, 3> &native, const std::array<Point, 3> &raw)
{
    const double det = determinant(raw);
    // The sign is dropped because the targets may be touched in either sense of rotation.
    if (std::fabs(det) < LEAST_AREA)
        return Error{Fault::argument, "the three touches lie on one line: touch each target in turn"};
    // The axes are solved apart from the same readings, which lets the transform correct swapped,
    // mirrored or skewed axes as well as scale and offset.
    const auto xs = solve(raw, det, {native[0].x, native[1].x, native[2].x});
    const auto ys = solve(raw, det, {native[0].y, native[1].y, native[2].y});
    return Calibration{xs[0], xs[1], xs[2], ys[0], ys[1], ys[2]};
}

Point Calibration::apply(int raw_x, int raw_y) const
{
    // Rounds to the nearest pixel. The result may fall outside the panel, as nothing is clamped
    // here.
    return {int(std::lround(a * raw_x + b * raw_y + c)), int(std::lround(d * raw_x + e * raw_y + f))};
}

Result<Calibration> Calibration::read(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        return file_error(path, std::strerror(errno));
    std::string header, numbers, extra;
    if (!std::getline(in, header) || header != FILE_HEADER)
        return file_error(path, std::string("line 1 is not \"") + FILE_HEADER + "\"");
    if (!std::getline(in, numbers))
        return file_error(path, "line 2, the six numbers, is missing");
    std::istringstream row(numbers);
    // Keeps the decimal point a dot when the program has set a global locale that uses a comma.
    row.imbue(std::locale::classic());
    Calibration c;
    // A seventh field is refused too. One infinite or NaN coefficient makes the sum non-finite, so
    // a single test covers the six.
    if (!(row >> c.a >> c.b >> c.c >> c.d >> c.e >> c.f) || (row >> extra) ||
        !std::isfinite(c.a + c.b + c.c + c.d + c.e + c.f))
        return file_error(path, "line 2 is not six numbers \"a b c d e f\"");
    // Empty lines at the end are accepted; any other text is not.
    while (std::getline(in, extra))
        if (!extra.empty())
            return file_error(path, "more than two lines");
    return c;
}

Result<void> Calibration::write(const std::string &path) const
{
    common::WholeFile file;
    std::string error;
    if (!file.create(path, error))
        return Error{Fault::file, error};
    // %.17g keeps every double exactly.
    std::fprintf(file.stream(), "%s\n%.17g %.17g %.17g %.17g %.17g %.17g\n", FILE_HEADER, a, b, c, d, e, f);
    if (!file.commit(error))
        return Error{Fault::file, error};
    return {};
}

std::array<Point, 3> calibration_targets(int width, int height)
{
    // For 240 x 320 the targets are (24, 32), (215, 160) and (120, 287): a tenth in from the edges
    // and well away from one line, as from_targets() needs.
    const int dx = width / 10, dy = height / 10;
    return {Point{dx, dy}, Point{width - 1 - dx, height / 2}, Point{width / 2, height - 1 - dy}};
}

// The inverse of the library's rotation rule (lcd2inch::native_point).
Point canvas_point(Point n, int rotation, int native_width, int native_height)
{
    // On a 240 x 320 panel, native (10, 20) becomes (20, 229) for rotation 1, (229, 299) for 2 and
    // (299, 10) for 3. The -1 keeps the last pixel inside the canvas.
    switch (rotation) {
    case 1:
        return {n.y, native_width - 1 - n.x};
    case 2:
        return {native_width - 1 - n.x, native_height - 1 - n.y};
    case 3:
        return {native_height - 1 - n.y, n.x};
    // Rotation 0, and any value outside 1 to 3, leaves the point as it is; Input::open() refuses
    // such values beforehand.
    default:
        return n;
    }
}

}  // namespace lcd2inch
