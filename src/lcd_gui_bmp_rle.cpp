// BMP pictures: run-length streams decoded into palette indices.
#include "lcd_gui_bmp_rle.h"

#include <cstring>

namespace bmp {

namespace {

// Where a run-length stream is read and where its pixels go.
struct Rle_state {
    const uint8_t *stream;
    size_t size;
    size_t at;
    bool four_bits;
    uint32_t w, h;
    uint32_t x, y;  // y counts file rows, the bottom row 0
    uint16_t *indices;
    size_t stored;  // indices stored; the position never comes back, so
                    // w x h of them means no pixel was skipped
};

// Past the row's end or the top, the position stops at the edge: what
// lies beyond is never drawn, so nothing is lost.
void rle_move(Rle_state &rle, unsigned right, unsigned up)
{
    rle.x = rle.x + right < rle.w ? rle.x + right : rle.w;
    rle.y = rle.y + up < rle.h ? rle.y + up : rle.h;
}

constexpr unsigned SHORT_RUN = 8;

// Where `count` pixels from the position are stored, and how many of them
// are kept: what falls past the row's end is dropped. Nothing past the
// top.
uint16_t *rle_place(Rle_state &rle, unsigned count, unsigned *kept)
{
    if (rle.y >= rle.h)
        return nullptr;
    *kept = count < rle.w - rle.x ? count : rle.w - rle.x;
    rle.stored += *kept;
    return rle.indices + size_t(rle.y) * rle.w + rle.x;
}

// A run of `count` pixels; at 4 bits its two nibbles alternate, high first.
void rle_run(Rle_state &rle, unsigned count, uint8_t value)
{
    unsigned kept = 0;
    if (uint16_t *out = rle_place(rle, count, &kept)) {
        if (rle.four_bits) {
            for (unsigned i = 0; i < kept; ++i)
                out[i] = i % 2 ? value & 0x0F : value >> 4;
        } else if (kept <= SHORT_RUN && rle.w - rle.x >= SHORT_RUN) {
            // Short runs, most of a photograph's, as one block of fixed
            // length without a branch: the places past the run are not
            // reached yet and stay skipped.
            for (unsigned i = 0; i < SHORT_RUN; ++i)
                out[i] = i < kept ? value : SKIPPED;
        } else {
            for (unsigned i = 0; i < kept; ++i)
                out[i] = value;
        }
    }
    rle_move(rle, count, 0);
}

// `count` indices given one by one, padded to an even number of bytes;
// false when the stream is cut inside them.
bool rle_absolute(Rle_state &rle, unsigned count)
{
    const size_t bytes = rle.four_bits ? (count + 1) / 2 : count;
    const size_t padded = bytes + bytes % 2;
    if (rle.at + padded > rle.size)
        return false;
    const uint8_t *data = rle.stream + rle.at;
    unsigned kept = 0;
    if (uint16_t *out = rle_place(rle, count, &kept)) {
        if (rle.four_bits) {
            for (unsigned i = 0; i < kept; ++i)
                out[i] = i % 2 ? data[i / 2] & 0x0F : data[i / 2] >> 4;
        } else {
            for (unsigned i = 0; i < kept; ++i)
                out[i] = data[i];
        }
    }
    rle_move(rle, count, 0);
    rle.at += padded;
    return true;
}

enum class Rle_step { more, end_of_picture, cut };

// The escape that follows a zero count.
Rle_step rle_escape(Rle_state &rle, uint8_t code)
{
    switch (code) {
    case 0:  // end of line
        rle.x = 0;
        rle_move(rle, 0, 1);
        return Rle_step::more;
    case 1:
        return Rle_step::end_of_picture;
    case 2:  // delta: right, then up; one of (0, 0) goes nowhere
        if (rle.at + 2 > rle.size || (rle.stream[rle.at] == 0 && rle.stream[rle.at + 1] == 0))
            return Rle_step::cut;
        rle_move(rle, rle.stream[rle.at], rle.stream[rle.at + 1]);
        rle.at += 2;
        return Rle_step::more;
    default:
        return rle_absolute(rle, code) ? Rle_step::more : Rle_step::cut;
    }
}

// The stream's codes up to its end-of-picture code, or to where it is cut.
Rle_step decode_steps(Rle_state &rle)
{
    while (rle.at + 2 <= rle.size) {
        const uint8_t count = rle.stream[rle.at];
        const uint8_t value = rle.stream[rle.at + 1];
        rle.at += 2;
        if (count > 0) {
            rle_run(rle, count, value);
            continue;
        }
        const Rle_step step = rle_escape(rle, value);
        if (step != Rle_step::more)
            return step;
    }
    return Rle_step::cut;
}

}  // namespace

bool decode_rle(const uint8_t *stream, size_t size, bool four_bits, uint16_t w, uint16_t h,
                uint16_t *indices, bool *whole)
{
    memset(indices, 0xFF, size_t(w) * h * sizeof *indices);
    Rle_state rle = {stream, size, 0, four_bits, w, h, 0, 0, indices, 0};
    const Rle_step step = decode_steps(rle);
    *whole = rle.stored == size_t(w) * h;
    return step == Rle_step::end_of_picture;
}

static_assert(RUN_BLOCK <= PLAIN_PASS_SLACK && STRETCH_BLOCK <= PLAIN_PASS_SLACK,
              "a block stored past the last index stays inside the slack");

bool decode_rle8_plain(const uint8_t *stream, size_t size, uint16_t w, uint16_t h,
                       uint8_t *indices)
{
    uint8_t *out = indices;
    uint8_t *const end = indices + size_t(w) * h;
    uint8_t *row_end = h > 0 ? indices + w : end;
    size_t at = 0;
    while (at + 2 <= size) {
        const unsigned count = stream[at], code = stream[at + 1];
        at += 2;
        const size_t room = size_t(row_end - out);
        if (count > 0) {
            if (count > room)
                return false;
            // A run fits its row, so its block ends no further than
            // RUN_BLOCK - 1 past the last index.
            if (count <= RUN_BLOCK)
                memset(out, int(code), RUN_BLOCK);
            else
                memset(out, int(code), count);
            out += count;
        } else if (code == 0) {  // end of line
            if (room != 0)
                return false;
            row_end = out == end ? end : row_end + w;
        } else if (code == 1) {  // end of picture
            return out == end;
        } else if (code == 2) {  // delta
            return false;
        } else {
            const size_t padded = code + code % 2;
            if (code > room || at + padded > size)
                return false;
            if (code <= STRETCH_BLOCK && size - at >= STRETCH_BLOCK)
                memcpy(out, stream + at, STRETCH_BLOCK);
            else
                memcpy(out, stream + at, code);
            out += code;
            at += padded;
        }
    }
    return false;
}

}  // namespace bmp
