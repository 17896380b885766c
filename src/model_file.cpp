// Model files: a model's fields as `key = value` lines (docs/models.md).
#include "lcd2inch/model_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lcd_regular_file.h"

namespace lcd2inch {

namespace {

constexpr char MAGIC[15] = {'M', 'I', 'P', 'I', ' ', 'D', 'B', 'I', 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t FORMAT_VERSION = 1;
// The magic's 15 bytes and one version byte, 16 in all, so the first command of a firmware file is
// at byte 16.
constexpr std::size_t HEADER = sizeof MAGIC + 1;

constexpr uint32_t MAX_SIZE = 65535;           // MIPI DCS addresses 16-bit columns and rows
constexpr uint32_t MAX_RESET_WAIT_MS = 10000;  // the controllers ask 120 ms at most; more is a slip
constexpr uint32_t MAX_CLOCK_HZ = 2147483647;  // the kernel's and the board's SPI speed is an int
constexpr uint32_t MAX_WAIT_MS = 255;          // the firmware's wait is one byte
constexpr std::size_t MAX_NAME = 64;           // it names a firmware file and goes into refusals

// Wraps a reason as a file fault, the one kind of error that this file makes itself.
Error refusal(std::string reason)
{
    return {Fault::file, std::move(reason)};
}

// The whole of a small regular file. Opened without blocking, so that a
// FIFO is refused at once rather than waited on for a writer; read up to
// one byte past the limit, so that a larger file is told from one that is
// exactly as large.
Result<std::string> read_bounded(const std::string &path)
{
    const Regular_file file = open_regular(path.c_str());
    // Tested before the descriptor: a failed open or fstat leaves fd at -1 too, and only a path
    // that opened but is no regular file comes with error 0. The other way round, a missing file
    // would be reported by a kind read from an empty status.
    if (file.error != 0)
        return refusal(path + ": " + std::strerror(file.error));
    if (file.fd < 0)
        return refusal(path + ": is " + file_kind(file.status.st_mode) + ", not a file");
    const int fd = file.fd;
    // Closes the descriptor on every way out from here: the refusals, the return of the text, and
    // an exception from a string that finds no memory.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    std::string text(MODEL_FILE_LIMIT + 1, '\0');
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so the loop goes on until end of file or a full
    // buffer. A signal's interruption is tried again and is no failure. Since got stays below the
    // size, a read is not asked for zero bytes, and a return of 0 means end of file.
    while (got < text.size()) {
        const ssize_t n = read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refusal(path + ": " + std::strerror(errno));
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    if (got > MODEL_FILE_LIMIT)
        return refusal(path + ": larger than " + std::to_string(MODEL_FILE_LIMIT / 1024) + " KiB");
    text.resize(got);
    return text;
}

// Two upper-case digits, high half first, without a prefix: 54 gives "36".
std::string hex(unsigned byte)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    return {DIGITS[(byte >> 4) & 15], DIGITS[byte & 15]};
}

// A carriage return is not a space here; the reader takes the one at a line's end off itself.
bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

// The text without spaces and tabs at its two ends. In a text of nothing else, first runs up to
// last, the second loop does not start, and the result is empty.
std::string trimmed(const std::string &text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && is_space(text[first]))
        ++first;
    while (last > first && is_space(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Splits at runs of spaces and tabs, so "36  00" gives two words and a blank text gives none.
std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        while (at < text.size() && is_space(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !is_space(text[at]))
            ++at;
        // After trailing spaces both indices stand at the end of the text, and an empty word must
        // not be added.
        if (at > start)
            out.push_back(text.substr(start, at - start));
    }
    return out;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The digit's value, 0 to 15, in either case of letter, or -1 for any other character.
int hex_digit(char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A line's value as the field it sets; each returns "" or the reason
// (without the file and line, which the reader adds).
struct Values {
    // A reference, not a copy: the key must outlive this object. take() makes one for the length
    // of a single call to set(), with its own local key.
    const std::string &key;

    // A decimal number, digits only: no sign, no space, no base prefix.
    std::string number(const std::string &text, uint32_t low, uint32_t high, uint32_t &out) const
    {
        bool digits = !text.empty();
        for (char c : text)
            digits = digits && is_digit(c);
        if (!digits)
            return key + ": \"" + text + "\" is not a number";
        // The value is held at high + 1 once it passes the range, so a text of any length cannot
        // overflow. With a high of 255, "99999" goes 9, 99, 256, 256, 256 and is refused. The
        // refusal prints the text as written, not the held value.
        uint64_t value = 0;
        for (char c : text)
            value = std::min<uint64_t>(value * 10 + uint64_t(c - '0'), uint64_t(high) + 1);
        if (value < low || value > high)
            return key + ": " + text + " is out of range (" + std::to_string(low) + " to " +
                   std::to_string(high) + ")";
        out = uint32_t(value);
        return "";
    }

    // A width or height from 1 to 65535, so the narrowing to 16 bits loses nothing. The field
    // keeps its old value when the text is refused.
    std::string size(const std::string &text, uint16_t &out) const
    {
        uint32_t value = 0;
        std::string why = number(text, 1, MAX_SIZE, value);
        if (why.empty())
            out = uint16_t(value);
        return why;
    }

    // "X,Y", spaces allowed about the comma.
    std::string offset(const std::string &text, Glass_offset &out) const
    {
        // Exactly one comma: "0", "1,2,3" and the like are refused here, while an empty half, as
        // in ",80", is refused by number(). The field is set once both halves are good.
        const std::size_t comma = text.find(',');
        if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
            return key + ": \"" + text + "\" is not X,Y";
        uint32_t x = 0, y = 0;
        std::string why = number(trimmed(text.substr(0, comma)), 0, MAX_SIZE, x);
        if (why.empty())
            why = number(trimmed(text.substr(comma + 1)), 0, MAX_SIZE, y);
        if (why.empty())
            out = {uint16_t(x), uint16_t(y)};
        return why;
    }

    // One or two hex digits, with or without 0x.
    std::string byte(const std::string &text, uint8_t &out) const
    {
        std::string digits = text;
        // The prefix is dropped only from a text of more than two characters. "0x" alone therefore
        // keeps its x and is refused as a bad digit, while "0x5" becomes "5".
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            digits = digits.substr(2);
        int value = 0;
        bool good = !digits.empty() && digits.size() <= 2;
        for (char c : digits) {
            const int d = hex_digit(c);
            good = good && d >= 0;
            value = value * 16 + d;
        }
        if (!good)
            return key + ": \"" + text + "\" is not a hex byte";
        out = uint8_t(value);
        return "";
    }

    // Hex bytes with spaces between them, stopping at the first bad one. The bytes before it stay
    // in out, so callers pass a local vector and copy it to the model only after success.
    std::string bytes(const std::string &text, std::vector<uint8_t> &out) const
    {
        out.clear();
        for (const std::string &word : words(text)) {
            uint8_t value = 0;
            if (std::string why = byte(word, value); !why.empty())
                return why;
            out.push_back(value);
        }
        return "";
    }

    // Exact and in lower case: "Yes", "true" and "1" are refused.
    std::string yes_no(const std::string &text, bool &out) const
    {
        if (text != "yes" && text != "no")
            return key + ": \"" + text + "\" is not yes or no";
        out = text == "yes";
        return "";
    }

    // Names go into firmware file names and refusals: nothing that needs
    // quoting there.
    std::string name(const std::string &text, std::string &out) const
    {
        if (text.size() > MAX_NAME)
            return key + ": longer than " + std::to_string(MAX_NAME) + " characters";
        // The slash is refused with the rest, so a name cannot carry a folder into a file name
        // made from it.
        for (char c : text)
            if (!(is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
                  c == '_'))
                return key + ": \"" + text + "\" holds other than letters, digits, '.', '-' and '_'";
        out = text;
        return "";
    }
};

// The lines of the file that set what the checks of the whole model look
// at, 0 for a value the base or the defaults gave.
struct Lines {
    // Indexed by Reader::Key. Lines are counted from 1, so 0 can stand for a key not given. For
    // power_up and wait, which may repeat, it keeps the first line.
    int key[32] = {};
    // By rotation, whichever key set it: the single offset keys and offsets both write here, which
    // is how an overlap between them is found.
    int rotation[4] = {};
    int power_up = 0;  // the first power_up or wait line
    int power_up_file = 0;
};

// Reads one model file. read() splits the text and hands each line to take(), which checks its key
// and passes the value to set(); finish() then does what needs the whole file. Fields, line number
// and seen keys build up in the members and are not reset, so a Reader serves for one text. The
// first refusal ends the reading, and the half-filled model is dropped.
class Reader {
public:
    explicit Reader(const std::string &path) : path_(path)
    {
        // The slash is kept, so that a relative power_up_file can simply be appended:
        // "models/a.txt" gives "models/".
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            folder_ = path.substr(0, slash + 1);
    }

    Result<Model> read(const std::string &text)
    {
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            // The last line may lack its newline. A newline at the very end starts no further
            // line, as at then equals the size of the text.
            if (end == std::string::npos)
                end = text.size();
            ++line_;
            std::string line = text.substr(at, end - at);
            at = end + 1;
            // A file with CR LF line ends reads like any other; left in place, the CR would be
            // refused by take() as a control character.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (std::string why = take(line); !why.empty())
                return refusal(path_ + ":" + std::to_string(line_) + ": " + why);
        }
        return finish();
    }

private:
    // The order is used twice: NAMES lists the same keys in the same order, and the four offset
    // keys stand together so that subtracting OFFSET gives the rotation. A new key needs its name
    // at the same place there and a case in set(). MAX_CLOCK_HZ_KEY has its ending because a plain
    // MAX_CLOCK_HZ would hide the limit of that name inside the class.
    enum Key {
        BASE, NAME, CONTROLLER, WIDTH, HEIGHT, MEMORY_WIDTH, MEMORY_HEIGHT, OFFSET, OFFSET_1, OFFSET_2,
        OFFSET_3, OFFSETS, MADCTL, MIRRORED, UPSIDE_DOWN, COLOUR_ORDER, INVERTED, ROUND, WIRE,
        RESET_WAIT_MS, MAX_CLOCK_HZ_KEY, POWER_UP, WAIT, POWER_UP_FILE, KEYS
    };
    static_assert(KEYS <= sizeof(Lines::key) / sizeof(int), "a line for every key");

    static int key_of(const std::string &key)
    {
        static const char *const NAMES[KEYS] = {
            "base", "name", "controller", "width", "height", "memory_width", "memory_height", "offset",
            "offset_1", "offset_2", "offset_3", "offsets", "madctl", "mirrored", "upside_down",
            "colour_order", "inverted", "round", "wire", "reset_wait_ms", "max_clock_hz", "power_up",
            "wait", "power_up_file"};
        for (int k = 0; k < KEYS; ++k)
            if (key == NAMES[k])
                return k;
        return -1;
    }

    std::string take(const std::string &raw)
    {
        // The whole line is checked, its comment included. Bytes from 0x80 up pass, so a comment
        // may hold UTF-8; the cast keeps them from counting as negative, and so as below 0x20,
        // where char is signed.
        for (char c : raw)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                return "a control character (0x" + hex(static_cast<unsigned char>(c)) + ")";
        // A # starts a comment anywhere in the line, so a value cannot contain one: "width = 240 #
        // glass" leaves "width = 240". Without a # the whole line is kept.
        const std::string line = trimmed(raw.substr(0, raw.find('#')));
        if (line.empty())
            return "";
        const std::size_t equals = line.find('=');
        // A line with no equals sign and one with nothing before it both end as an empty key, and
        // get the same refusal. Later equals signs belong to the value.
        const std::string key = equals == std::string::npos ? "" : trimmed(line.substr(0, equals));
        if (key.empty())
            return "expected KEY = VALUE";
        const std::string value = trimmed(line.substr(equals + 1));
        const int k = key_of(key);
        if (k < 0)
            return "unknown key \"" + key + "\"";
        // From here on a value has at least one character that is no space. set() relies on this:
        // power_up_file() looks at the first character, and power_up_line() at the first byte.
        if (value.empty())
            return key + " has no value";
        const bool repeats = k == POWER_UP || k == WAIT;
        if (!repeats && lines_.key[k])
            return key + " given twice (first on line " + std::to_string(lines_.key[k]) + ")";
        // The base's row is copied over the whole model, so a field set earlier would be lost
        // without a word. A second base has already been refused above as given twice.
        if (k == BASE && keys_seen_)
            return "base must be the first key: the lines after it change the row";
        if (!lines_.key[k])
            lines_.key[k] = line_;
        ++keys_seen_;
        return set(Key(k), Values{key}, value);
    }

    std::string rotation_taken(int rotation)
    {
        if (lines_.rotation[rotation])
            return "the offset of rotation " + std::to_string(rotation) + " given twice (first on line " +
                   std::to_string(lines_.rotation[rotation]) + ")";
        lines_.rotation[rotation] = line_;
        return "";
    }

    std::string set(Key k, const Values &v, const std::string &value)
    {
        switch (k) {
        case BASE: {
            const Model *row = find_model(value);
            if (!row)
                return "unknown base \"" + value + "\" (the rows: " + model_names() + ")";
            // The copy brings the base's offsets, MADCTL bytes and power-up along. How the base is
            // mounted is kept apart, as mirrored and upside_down lines overwrite the model's own
            // flags and mount() needs both to compare.
            model_ = *row;
            based_ = true;
            base_mirrored_ = row->mirrored;
            base_upside_down_ = row->upside_down;
            return "";
        }
        case NAME:
            return v.name(value, model_.name);
        case CONTROLLER:
            return v.name(value, model_.controller);
        case WIDTH:
            return v.size(value, model_.width);
        case HEIGHT:
            return v.size(value, model_.height);
        case MEMORY_WIDTH:
            return v.size(value, model_.memory_width);
        case MEMORY_HEIGHT:
            return v.size(value, model_.memory_height);
        case OFFSET:
        case OFFSET_1:
        case OFFSET_2:
        case OFFSET_3: {
            const int rotation = k - OFFSET;
            if (std::string why = rotation_taken(rotation); !why.empty())
                return why;
            return v.offset(value, model_.offsets[rotation]);
        }
        case OFFSETS: {
            // The pairs are split at spaces, so here, unlike in a single offset, none may stand
            // about a comma: "0, 0" counts as two words.
            const std::vector<std::string> pairs = words(value);
            if (pairs.size() != 4)
                return "offsets: " + std::to_string(pairs.size()) +
                       " given; one X,Y for each of the 4 rotations, spaces between them";
            for (int rotation = 0; rotation < 4; ++rotation) {
                if (std::string why = rotation_taken(rotation); !why.empty())
                    return why;
                if (std::string why = v.offset(pairs[rotation], model_.offsets[rotation]); !why.empty())
                    return why;
            }
            return "";
        }
        case MADCTL: {
            std::vector<uint8_t> bytes;
            if (std::string why = v.bytes(value, bytes); !why.empty())
                return why;
            // One byte for each rotation, as the copy below writes as many as were given.
            if (bytes.size() != 4)
                return "madctl: " + std::to_string(bytes.size()) + " bytes; one for each of the 4 rotations";
            std::copy(bytes.begin(), bytes.end(), model_.madctl);
            return "";
        }
        case MIRRORED:
            return v.yes_no(value, model_.mirrored);
        case UPSIDE_DOWN:
            return v.yes_no(value, model_.upside_down);
        case INVERTED:
            return v.yes_no(value, model_.inverted);
        case ROUND:
            return v.yes_no(value, model_.round);
        case COLOUR_ORDER:
            if (value != "rgb" && value != "bgr")
                return "colour_order: \"" + value + "\" is not rgb or bgr";
            model_.colour_order = value == "rgb" ? Colour_order::rgb : Colour_order::bgr;
            return "";
        case WIRE: {
            uint32_t bits = 0;
            // The wide range lets any 16-bit number through to the test below, so that 24 is
            // answered with the two values allowed rather than with a range.
            if (std::string why = v.number(value, 0, MAX_SIZE, bits); !why.empty())
                return why;
            if (bits != 16 && bits != 18)
                return "wire: " + value + " is not 16 or 18";
            model_.wire = bits == 16 ? Wire_pixels::rgb565 : Wire_pixels::rgb666;
            return "";
        }
        case RESET_WAIT_MS:
            return v.number(value, 0, MAX_RESET_WAIT_MS, model_.reset_wait_ms);
        case MAX_CLOCK_HZ_KEY:
            return v.number(value, 1, MAX_CLOCK_HZ, model_.max_clock_hz);
        case POWER_UP:
        case WAIT:
            return power_up_line(k, v, value);
        case POWER_UP_FILE:
            return power_up_file(value);
        case KEYS:
            break;
        }
        return "";
    }

    // The file's own power-up replaces the base's whole: the first of its
    // lines starts it afresh.
    std::string power_up_line(Key k, const Values &v, const std::string &value)
    {
        // Steps written in the file and a firmware file exclude each other in either order;
        // power_up_file() makes the same test from its side.
        if (lines_.power_up_file)
            return std::string(k == WAIT ? "wait" : "power_up") + " after power_up_file (line " +
                   std::to_string(lines_.power_up_file) + "): the power-up comes from one or the other";
        std::vector<uint8_t> step;
        if (k == WAIT) {
            uint32_t ms = 0;
            if (std::string why = v.number(value, 1, MAX_WAIT_MS, ms); !why.empty())
                return why;
            // A wait has the layout of a command with one parameter: code, count, milliseconds. A
            // walk over the steps can so pass over it by its count like any other.
            step = {POWER_UP_WAIT, 1, uint8_t(ms)};
        } else {
            std::vector<uint8_t> bytes;
            if (std::string why = v.bytes(value, bytes); !why.empty())
                return why;
            // The first byte is the command and the rest are its parameters: "36 00" is stored as
            // 36 01 00, and "11" alone as 11 00. The count must fit in the one byte stored for it.
            const std::size_t parameters = bytes.size() - 1;
            if (parameters > 255)
                return "power_up: " + std::to_string(parameters) + " parameters; a command takes at most 255";
            if (bytes[0] == POWER_UP_WAIT && parameters == 1)
                return "power_up: command 00 with one parameter reads as a wait; write wait = " +
                       std::to_string(bytes[1]);
            step = {bytes[0], uint8_t(parameters)};
            step.insert(step.end(), bytes.begin() + 1, bytes.end());
        }
        // Only the first such line clears the steps taken from the base; later ones, power_up and
        // wait alike, append in the order of the file.
        if (!lines_.power_up) {
            lines_.power_up = line_;
            model_.power_up.clear();
        }
        model_.power_up.insert(model_.power_up.end(), step.begin(), step.end());
        return "";
    }

    std::string power_up_file(const std::string &value)
    {
        if (lines_.power_up)
            return "power_up_file after power_up lines (line " + std::to_string(lines_.power_up) +
                   "): the power-up comes from one or the other";
        lines_.power_up_file = line_;
        // A relative name is taken from the model file's folder, not from the working directory,
        // so the two files can be moved together.
        const std::string file = value[0] == '/' ? value : folder_ + value;
        Result<std::string> bytes = read_bounded(file);
        if (!bytes)
            return "power_up_file: " + bytes.error().reason;
        Result<std::vector<uint8_t>> power_up = firmware_power_up(*bytes);
        if (!power_up)
            return "power_up_file: " + file + ": " + power_up.error().reason;
        // Replaces the base's steps whole, and only once the file has passed its checks. The
        // header is already gone, so the steps have the same form as those from power_up lines.
        model_.power_up = std::move(*power_up);
        return "";
    }

    // The line of the latest of those keys the file gave, 0 when it gave
    // none of them.
    int latest(std::initializer_list<int> keys) const
    {
        int most = 0;
        // The offset of rotation 0 may come from offset or from offsets, so its line is looked up
        // by rotation rather than by key.
        for (int k : keys)
            most = std::max(most, k == OFFSET ? lines_.rotation[0] : lines_.key[k]);
        return most;
    }

    Result<Model> finish()
    {
        // With a base these fields already have values, and the memory's size stays the base's
        // even when the file changes the glass. Without one, memory not given is as large as the
        // glass: width 240 alone makes memory_width 240.
        if (!based_) {
            for (Key k : {NAME, WIDTH, HEIGHT})
                if (!lines_.key[k])
                    return refusal(path_ + ": no " + (k == NAME ? "name" : k == WIDTH ? "width" : "height") +
                                   "; a model file without base gives name, width and height");
            if (!lines_.key[MEMORY_WIDTH])
                model_.memory_width = model_.width;
            if (!lines_.key[MEMORY_HEIGHT])
                model_.memory_height = model_.height;
        }
        // Done after the last line, so that mirrored, upside_down, madctl and the power-up may
        // stand in any order in the file.
        mount();
        const Glass_offset at = model_.offsets[0];
        // The sums are not cut to 16 bits, so 65535 + 1 is 65536 and does not wrap to 0. A glass
        // that ends exactly at the memory's edge fits: 240 at 80 in 320.
        if (at.x + model_.width > model_.memory_width || at.y + model_.height > model_.memory_height) {
            const int line = std::max(latest({WIDTH, HEIGHT, MEMORY_WIDTH, MEMORY_HEIGHT, OFFSET}), 1);
            return refusal(path_ + ":" + std::to_string(line) + ": the glass, " + std::to_string(model_.width) +
                           " x " + std::to_string(model_.height) + " at " + std::to_string(at.x) + "," +
                           std::to_string(at.y) + ", runs past the memory's " +
                           std::to_string(model_.memory_width) + " x " + std::to_string(model_.memory_height));
        }
        return model_;
    }

    // A module mounted otherwise than its base: the mounting flips MADCTL's
    // column order (mirrored) or both orders (upside down) at every turn,
    // and in the power-up the base's. The file's own madctl or power-up
    // lines are taken as written; offsets are taken as they are.
    void mount()
    {
        // A difference from the base counts, not the flag itself: a mirrored model on a mirrored
        // base flips nothing. Without a base both are compared with false. When both differ, MX is
        // flipped twice and cancels, which leaves MY.
        uint8_t flip = 0;
        if (model_.mirrored != base_mirrored_)
            flip ^= madctl::MX;
        if (model_.upside_down != base_upside_down_)
            flip ^= madctl::MX | madctl::MY;
        if (flip == 0)
            return;
        if (!lines_.key[MADCTL])
            for (uint8_t &turn : model_.madctl)
                turn ^= flip;
        if (lines_.power_up || lines_.power_up_file)
            return;
        std::vector<uint8_t> &bytes = model_.power_up;
        // Steps by command, count and parameters, so a parameter that happens to be 36 is not
        // taken for the command. In 11 00 36 01 00 the walk stops at 0 and 2, and flips the byte
        // at 4.
        for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2 + size_t(bytes[at + 1]))
            if (bytes[at] == MADCTL_COMMAND && bytes[at + 1] == 1 && at + 2 < bytes.size())
                bytes[at + 2] ^= flip;
    }

    static constexpr uint8_t MADCTL_COMMAND = 0x36;

    std::string path_;
    std::string folder_;  // the file's folder with its '/', or "" for the working one
    Model model_;
    bool base_mirrored_ = false;
    bool base_upside_down_ = false;
    bool based_ = false;
    int line_ = 0;
    int keys_seen_ = 0;
    Lines lines_;
};

}  // namespace

// Checks a firmware file's bytes and returns its steps without the header, in the command, count,
// parameters form that the model's power-up uses.
Result<std::vector<uint8_t>> firmware_power_up(const std::string &bytes)
{
    // This makes sure that the magic and the version byte are there before they are read.
    if (bytes.size() < HEADER + 2)
        return refusal("too short: " + std::to_string(bytes.size()) +
                       " bytes, less than the header and one command");
    if (bytes.compare(0, sizeof MAGIC, MAGIC, sizeof MAGIC) != 0)
        return refusal("bad magic (not \"MIPI DBI\" and seven zero bytes)");
    if (uint8_t(bytes[sizeof MAGIC]) != FORMAT_VERSION)
        return refusal("format version " + std::to_string(uint8_t(bytes[sizeof MAGIC])) + ", not 1");
    for (std::size_t at = HEADER; at < bytes.size();) {
        const std::string command = "command 0x" + hex(uint8_t(bytes[at])) + " at byte " + std::to_string(at);
        if (at + 2 > bytes.size())
            return refusal(command + ": no count of parameters");
        // The cast matters where char is signed: a count of 0x80 or more would otherwise be
        // negative and move the position backwards. In a file of 18 bytes, 36 01 at byte 16 moves
        // it to 19, past the end, and is refused; a last command that ends exactly at the size is
        // good.
        at += 2 + uint8_t(bytes[at + 1]);
        if (at > bytes.size())
            return refusal(command + ": its parameters run past the end");
    }
    return std::vector<uint8_t>(bytes.begin() + HEADER, bytes.end());
}

// A file that cannot be read gives the refusal of read_bounded() as it is, with the path but no
// line number; faults in the text carry both.
Result<Model> read_model_file(const std::string &path)
{
    Result<std::string> text = read_bounded(path);
    if (!text)
        return text.error();
    return Reader(path).read(*text);
}

}  // namespace lcd2inch
