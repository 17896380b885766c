// Draws the demo's picture, a still life of fruit in a bowl on a wooden
// table, and writes it as a 320 x 240 BMP of 8 bits a pixel with a
// 256-colour palette and a 40-byte info header.
//
//   make_fruit_picture pictures/fruits8.bmp
//
// Everything is drawn here: each object is a signed distance (negative
// inside) that is lifted into a rounded relief and lit from the upper
// left; three by three samples a pixel smooth the edges.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "quantise.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr int SAMPLES = 3;  // per pixel along each axis

struct Rgb {
    float r, g, b;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float smoothstep(float e0, float e1, float v)
{
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Value noise: smooth, repeatable, about one feature per unit.
float hash(int x, int y)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
float noise(float x, float y)
{
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const float fx = x - xi, fy = y - yi;
    const float u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
    const float a = hash(xi, yi), b = hash(xi + 1, yi);
    const float c = hash(xi, yi + 1), d = hash(xi + 1, yi + 1);
    return a + (b - a) * u + (c - a) * v + (a - b - c + d) * u * v;
}
float fbm(float x, float y)
{
    return 0.5f * noise(x, y) + 0.3f * noise(2 * x + 17, 2 * y + 5) +
           0.2f * noise(4 * x + 31, 4 * y + 11);
}

struct Vec {
    float x, y, z;
};
Vec normalise(Vec v)
{
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

const Vec LIGHT = normalise({-0.55f, -0.7f, 0.6f});  // upper left, in front
const Vec HALFWAY = normalise({LIGHT.x, LIGHT.y, LIGHT.z + 1});

using Distance = std::function<float(float, float)>;
using Paint = std::function<Rgb(float, float)>;

// A rounded object: `relief` is how far in from the outline it reaches its
// full height, so a circle of that radius becomes a sphere.
struct Body {
    Distance distance;
    Paint paint;
    float relief;
    float shine;      // specular strength
    float sharpness;  // specular exponent
    // Small bumps on the surface (orange peel), in height units.
    float bumps = 0;
};

float height_of(const Body &body, float x, float y)
{
    const float s = body.distance(x, y);
    if (s >= 0)
        return 0;
    const float r = body.relief;
    const float t = std::max(0.0f, r + s);
    float h = s <= -r ? r : std::sqrt(std::max(0.0f, r * r - t * t));
    if (body.bumps > 0)
        h += body.bumps * noise(x * 1.7f, y * 1.7f);
    return h;
}

Rgb shade(const Body &body, float x, float y)
{
    const float e = 0.35f;
    const float dx = (height_of(body, x + e, y) - height_of(body, x - e, y)) / (2 * e);
    const float dy = (height_of(body, x, y + e) - height_of(body, x, y - e)) / (2 * e);
    const Vec n = normalise({-dx, -dy, 1});
    const float diffuse = std::max(0.0f, dot(n, LIGHT));
    const float specular = std::pow(std::max(0.0f, dot(n, HALFWAY)), body.sharpness);
    // Light thrown back from the table warms the undersides.
    const float bounce = std::max(0.0f, n.y) * 0.18f;
    const Rgb base = body.paint(x, y);
    return base * (0.16f + 0.9f * diffuse) + base * Rgb{1.0f, 0.8f, 0.6f} * bounce +
           Rgb{1.0f, 0.97f, 0.9f} * (body.shine * specular);
}

// --- shapes ---------------------------------------------------------------

float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float ellipse(float x, float y, float cx, float cy, float a, float b)
{
    // Scaled to the smaller axis: good enough for reliefs and edges.
    const float k = std::hypot((x - cx) / a, (y - cy) / b);
    return (k - 1) * std::min(a, b);
}

float smooth_union(float a, float b, float k)
{
    const float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return b * (1 - h) + a * h - k * h * (1 - h);
}

// --- the scene ------------------------------------------------------------

constexpr float TABLE_TOP = 150;
constexpr float TABLE_FRONT = 224;
constexpr float BOWL_X = 165, RIM_Y = 138, RIM_A = 96, RIM_B = 17, BOWL_DEPTH = 58;

Rgb wall(float x, float y)
{
    const float light = 1 - smoothstep(0, 260, std::hypot(x - 80, y - 40));
    const float cloth = fbm(x * 0.04f, y * 0.015f);
    const Rgb dark = {0.13f, 0.11f, 0.09f}, lit = {0.42f, 0.35f, 0.25f};
    return mix(dark, lit, light * 0.9f) * (0.96f + 0.08f * cloth);
}

Rgb wood(float x, float y)
{
    const float warp = 5 * fbm(x * 0.02f, y * 0.08f);
    const float grain = 0.5f + 0.5f * std::sin((y * 1.1f + warp * 3 + 2 * std::sin(x * 0.013f)) * 0.9f);
    const float fine = fbm(x * 0.3f, y * 2.0f);
    const Rgb light = {0.62f, 0.38f, 0.2f}, dark = {0.36f, 0.19f, 0.09f};
    Rgb c = mix(dark, light, 0.35f + 0.4f * grain * (0.6f + 0.4f * fine));
    // The lamp is to the left: the back of the table catches more light.
    const float lit = 1.05f - 0.35f * smoothstep(0, 330, std::hypot(x - 60, (y - TABLE_TOP) * 2.5f));
    if (y < TABLE_TOP + 1.5f)
        c = c * 1.35f;
    if (y > TABLE_FRONT)
        c = c * (0.55f - 0.2f * smoothstep(TABLE_FRONT, HEIGHT, y));
    return c * lit;
}

struct Shadow {
    float cx, cy, a, b, depth;
};

float shadow_factor(const std::vector<Shadow> &shadows, float x, float y)
{
    float f = 1;
    for (const Shadow &s : shadows) {
        const float k = std::hypot((x - s.cx) / s.a, (y - s.cy) / s.b);
        f *= 1 - s.depth * (1 - smoothstep(0.35f, 1.0f, k));
    }
    return f;
}

const std::vector<Shadow> TABLE_SHADOWS = {
    {BOWL_X + 20, 197, 100, 14, 0.6f},  // the bowl
    {58, 214, 34, 9, 0.7f},             // the green apple
    {150, 222, 72, 8, 0.55f},           // the banana
    {248, 214, 30, 7, 0.45f},           // the grapes over the rim
};

Rgb background(float x, float y)
{
    if (y < TABLE_TOP)
        return wall(x, y);
    return wood(x, y) * (y < TABLE_FRONT ? shadow_factor(TABLE_SHADOWS, x, y) : 1.0f);
}

Paint flat(Rgb c) { return [c](float, float) { return c; }; }

Body sphere(float cx, float cy, float r, Paint paint, float shine, float sharpness)
{
    return {[=](float x, float y) { return circle(x, y, cx, cy, r); }, paint, r, shine, sharpness};
}

Body orange(float cx, float cy, float r)
{
    Paint peel = [=](float x, float y) {
        const float spots = fbm(x * 0.25f, y * 0.25f);
        Rgb c = mix(Rgb{0.93f, 0.42f, 0.04f}, Rgb{1.0f, 0.6f, 0.1f}, spots);
        // The navel: a small darker spot below the middle.
        if (circle(x, y, cx + r * 0.15f, cy + r * 0.2f, r * 0.08f) < 0)
            c = c * 0.7f;
        return c;
    };
    Body body = sphere(cx, cy, r, peel, 0.35f, 28);
    body.bumps = 0.6f;
    return body;
}

Body apple(float cx, float cy, float r, Rgb skin, Rgb streak)
{
    Paint paint = [=](float x, float y) {
        const float angle = std::atan2(y - cy, x - cx);
        const float stripes = fbm(angle * 4 + 10, std::hypot(x - cx, y - cy) * 0.08f);
        Rgb c = mix(skin, streak, smoothstep(0.4f, 0.9f, stripes) * 0.4f);
        // The hollow round the stem.
        const float d = std::hypot(x - cx, (y - (cy - r * 0.72f)) * 2.2f);
        c = c * (0.55f + 0.45f * smoothstep(0, r * 0.35f, d));
        return c;
    };
    // Apples are a little wider than high.
    Distance shape = [=](float x, float y) { return ellipse(x, y, cx, cy, r * 1.06f, r); };
    return {shape, paint, r, 0.55f, 40};
}

Body stem(float x0, float y0, float x1, float y1)
{
    Distance d = [=](float x, float y) {
        const float vx = x1 - x0, vy = y1 - y0;
        const float t = clamp01(((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy));
        return std::hypot(x - (x0 + t * vx), y - (y0 + t * vy)) - 1.6f;
    };
    return {d, flat({0.3f, 0.18f, 0.08f}), 1.6f, 0.1f, 10};
}

Body leaf(float cx, float cy, float length, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Distance d = [=](float x, float y) {
        // Along the leaf (u) and across (v): two overlapping circles.
        const float u = (x - cx) * c + (y - cy) * s;
        const float v = -(x - cx) * s + (y - cy) * c;
        const float r = length * 0.62f;
        const float off = r - length * 0.22f;
        return std::max(circle(u, v, 0, off, r), circle(u, v, 0, -off, r));
    };
    Paint p = [=](float x, float y) {
        const float v = -(x - cx) * s + (y - cy) * c;
        const Rgb green = {0.2f, 0.48f, 0.12f};
        return std::fabs(v) < 0.7f ? Rgb{0.45f, 0.65f, 0.25f} : green;
    };
    return {d, p, 4, 0.3f, 20};
}

Body pear(float cx, float cy)
{
    Distance d = [=](float x, float y) {
        return smooth_union(circle(x, y, cx, cy, 25), circle(x, y, cx - 5, cy - 30, 14), 14);
    };
    Paint p = [=](float x, float y) {
        Rgb c = mix(Rgb{0.72f, 0.72f, 0.2f}, Rgb{0.85f, 0.78f, 0.3f}, fbm(x * 0.1f, y * 0.1f));
        // A blush on the side away from the lamp, and russet freckles.
        c = mix(c, Rgb{0.7f, 0.3f, 0.12f}, 0.45f * smoothstep(cx - 5, cx + 25, x));
        if (noise(x * 0.9f, y * 0.9f) > 0.86f)
            c = c * 0.75f;
        return c;
    };
    return {d, p, 20, 0.3f, 24};
}

Body banana()
{
    // A crescent lying on the table: part of a ring, thick in the middle,
    // tapering to its ends.
    const float cx = 150, cy = 95, radius = 118;
    const float start = 1.25f, end = 2.05f;  // angles, clockwise from +x
    Distance d = [=](float x, float y) {
        const float angle = std::atan2(y - cy, x - cx);
        const float t = clamp01((angle - start) / (end - start));
        const float thick = 3.5f + 12 * std::sin(3.14159f * t);
        const float a = std::clamp(angle, start, end);
        const float px = cx + radius * std::cos(a), py = cy + radius * std::sin(a);
        return std::hypot(x - px, y - py) - thick;
    };
    Paint p = [=](float x, float y) {
        const float angle = std::atan2(y - cy, x - cx);
        const float t = (angle - start) / (end - start);
        Rgb c = mix(Rgb{0.95f, 0.78f, 0.15f}, Rgb{0.98f, 0.86f, 0.35f}, fbm(x * 0.05f, y * 0.3f));
        c = mix(c, Rgb{0.55f, 0.62f, 0.15f}, 0.5f * smoothstep(0.85f, 1.0f, t));  // green stalk end
        if (t < 0.04f || t > 0.985f)
            c = Rgb{0.3f, 0.2f, 0.08f};
        if (noise(x * 0.6f, y * 0.6f) > 0.82f)
            c = c * 0.7f;  // freckles
        return c;
    };
    return {d, p, 12, 0.35f, 30};
}

std::vector<Body> grapes()
{
    // A bunch hanging over the right of the rim, back grapes first.
    const float spots[][3] = {
        {250, 118, 9}, {266, 116, 9}, {282, 122, 8.5f}, {242, 132, 9}, {259, 131, 9.5f},
        {276, 134, 9}, {291, 138, 8},  {250, 147, 9}, {268, 148, 9.5f}, {284, 152, 8.5f},
        {258, 163, 9}, {275, 165, 9},  {266, 179, 8.5f}, {283, 178, 8}, {270, 193, 8},
    };
    constexpr float SHIFT = -24;  // over the rim, not beside the bowl
    std::vector<Body> bunch;
    bunch.push_back(stem(262 + SHIFT, 106, 258 + SHIFT, 96));
    for (const auto &s : spots) {
        const float cx = s[0] + SHIFT, cy = s[1];
        Paint bloom = [=](float x, float y) {
            const float dusty = fbm(x * 0.3f, y * 0.3f);
            return mix(Rgb{0.28f, 0.08f, 0.3f}, Rgb{0.45f, 0.35f, 0.55f}, 0.35f * dusty) *
                   (0.85f + 0.15f * hash(int(cx), int(cy)));
        };
        bunch.push_back(sphere(cx, cy, s[2], bloom, 0.7f, 60));
    }
    return bunch;
}

// The bowl: its inside seen through the rim, then (after the fruit) its
// front wall, its rim and its foot.
const Rgb GLAZE = {0.12f, 0.28f, 0.58f};

bool inside_rim(float x, float y, float shrink = 0)
{
    return std::hypot((x - BOWL_X) / (RIM_A - shrink), (y - RIM_Y) / (RIM_B - shrink * 0.35f)) < 1;
}

bool in_bowl_wall(float x, float y)
{
    return y > RIM_Y && std::hypot((x - BOWL_X) / RIM_A, (y - RIM_Y) / BOWL_DEPTH) < 1 &&
           !inside_rim(x, y);
}

Rgb bowl_inside(float, float y)
{
    // Darker towards the far wall, which the front rim hides from the lamp.
    const float depth = smoothstep(RIM_Y - RIM_B, RIM_Y + RIM_B, y);
    return GLAZE * (0.35f + 0.5f * depth) + Rgb{0.02f, 0.02f, 0.03f};
}

Rgb bowl_wall(float x, float y)
{
    const float u = (x - BOWL_X) / RIM_A;
    const float half = std::sqrt(std::max(0.0f, 1 - u * u));
    const float below = (y - RIM_Y) / (BOWL_DEPTH * half + 1e-3f);  // 0 at the rim, 1 at the bottom
    const Vec n = normalise({u, 0.2f + 0.9f * below, std::max(0.05f, half * (1 - below * 0.6f))});
    const float diffuse = std::max(0.0f, dot(n, LIGHT));
    const float specular = std::pow(std::max(0.0f, dot(n, HALFWAY)), 50);
    Rgb c = GLAZE;
    // A white band painted round the bowl under the rim.
    const float rim_here = RIM_Y + RIM_B * half;
    const float band = y - rim_here;
    if (band > 5 && band < 9)
        c = Rgb{0.85f, 0.82f, 0.72f};
    if (band > 11 && band < 12.5f)
        c = Rgb{0.8f, 0.7f, 0.35f};
    return c * (0.22f + 0.85f * diffuse) + Rgb{1, 1, 1} * (0.8f * specular);
}

Rgb bowl_rim(float x, float)
{
    const float lit = 0.6f + 0.4f * (1 - smoothstep(BOWL_X - RIM_A, BOWL_X + RIM_A, x));
    return Rgb{0.82f, 0.84f, 0.88f} * lit;
}

bool on_rim(float x, float y)
{
    return inside_rim(x, y) && !inside_rim(x, y, 4);
}

bool in_foot(float x, float y)
{
    return y > RIM_Y + 40 && std::hypot((x - BOWL_X) / 36, (y - 192) / 8) < 1;
}

struct Scene {
    std::vector<Body> in_bowl;
    std::vector<Body> in_front;
};

Scene build_scene()
{
    Scene scene;
    scene.in_bowl.push_back(pear(100, 112));
    scene.in_bowl.push_back(stem(95, 72, 98, 62));
    scene.in_bowl.push_back(apple(165, 102, 27, {0.72f, 0.06f, 0.06f}, {0.95f, 0.7f, 0.2f}));
    scene.in_bowl.push_back(stem(165, 80, 169, 68));
    scene.in_bowl.push_back(leaf(181, 72, 22, -0.5f));
    scene.in_bowl.push_back(orange(128, 124, 25));
    scene.in_bowl.push_back(orange(208, 118, 26));
    scene.in_bowl.push_back(apple(170, 134, 24, {0.8f, 0.12f, 0.05f}, {0.98f, 0.75f, 0.25f}));
    scene.in_bowl.push_back(stem(170, 115, 167, 106));

    for (Body &grape : grapes())
        scene.in_front.push_back(grape);
    scene.in_front.push_back(apple(55, 192, 24, {0.55f, 0.72f, 0.18f}, {0.85f, 0.8f, 0.3f}));
    scene.in_front.push_back(stem(55, 172, 58, 162));
    scene.in_front.push_back(banana());
    return scene;
}

// The last body that covers the point, over what lies behind it.
Rgb over(const std::vector<Body> &bodies, float x, float y, Rgb behind)
{
    for (auto body = bodies.rbegin(); body != bodies.rend(); ++body)
        if (body->distance(x, y) < 0)
            return shade(*body, x, y);
    return behind;
}

Rgb sample(const Scene &scene, float x, float y)
{
    Rgb c = background(x, y);
    if (in_foot(x, y))
        c = Rgb{0.1f, 0.22f, 0.45f} * 0.6f;
    if (inside_rim(x, y))
        c = bowl_inside(x, y);
    if (on_rim(x, y) && y < RIM_Y)
        c = bowl_rim(x, y);
    c = over(scene.in_bowl, x, y, c);
    if (in_bowl_wall(x, y))
        c = bowl_wall(x, y);
    if (on_rim(x, y) && y >= RIM_Y)
        c = bowl_rim(x, y);
    return over(scene.in_front, x, y, c);
}

uint8_t to_byte(float v)
{
    // A gentle curve lifts the shadows the way a painter's dark ground would
    // not, so that the small panel still shows them.
    return static_cast<uint8_t>(std::lround(255 * std::pow(clamp01(v), 0.85f)));
}

std::vector<Rgb8> render()
{
    const Scene scene = build_scene();
    std::vector<Rgb8> pixels;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            Rgb sum = {0, 0, 0};
            for (int j = 0; j < SAMPLES; ++j)
                for (int i = 0; i < SAMPLES; ++i)
                    sum = sum + sample(scene, x + (i + 0.5f) / SAMPLES, y + (j + 0.5f) / SAMPLES);
            const Rgb c = sum * (1.0f / (SAMPLES * SAMPLES));
            pixels.push_back({to_byte(c.r), to_byte(c.g), to_byte(c.b)});
        }
    }
    return pixels;
}

void put16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::vector<uint8_t> bmp8(const Indexed_picture &picture)
{
    const uint32_t row = uint32_t(picture.width + 3) / 4 * 4;
    const uint32_t offset = 14 + 40 + 4 * 256;
    const uint32_t size = offset + row * uint32_t(picture.height);
    std::vector<uint8_t> b = {'B', 'M'};
    put32(b, size);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, uint32_t(picture.width));
    put32(b, uint32_t(picture.height));  // positive: rows bottom-up
    put16(b, 1);
    put16(b, 8);
    put32(b, 0);  // uncompressed
    put32(b, row * uint32_t(picture.height));
    put32(b, 2835);  // 72 dots an inch
    put32(b, 2835);
    put32(b, 256);
    put32(b, 0);
    for (const Rgb8 &c : picture.palette)
        b.insert(b.end(), {c[2], c[1], c[0], 0});
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t *first = &picture.indices[size_t(y) * picture.width];
        b.insert(b.end(), first, first + picture.width);
        b.resize(b.size() + (row - uint32_t(picture.width)), 0);
    }
    return b;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> file = bmp8(quantise(render(), WIDTH, HEIGHT));
    std::string error;
    if (!common::write_whole_file(argv[1], std::string(file.begin(), file.end()), error)) {
        fprintf(stderr, "make_fruit_picture: cannot write %s\n", error.c_str());
        return 1;
    }
    return 0;
}
