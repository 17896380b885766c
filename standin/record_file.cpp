/*
 * Turns calls into lines of text and back, and writes and reads whole records of them. One table
 * of layouts drives both directions: format_event walks a call's fields to build its line, and
 * parse_event walks the same fields to take the line apart, so the two agree on names and order.
 * RecordWriter puts the header, the events up to its limit and the end line into a stream from
 * open_stream. After a failed write its file_ is null, which turns later calls to write, flush and
 * finish into no-ops. read_record_file checks header, events and end line, and gives errors the
 * path and line number.
 */
#include "standin/record_file.h"
#include "lcd_lines.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "standin/output_file.h"
#include "standin/report.h"

namespace standin {
namespace {

const char HEADER[] = "lcdsim-record 1";

// What is set here picks the conversion. Both directions test chip_selects first, then number,
// then flag, and a field with none of them stands for the event's bytes.
struct Field {
    const char *name;
    int Event::*number = nullptr;
    bool Event::*flag = nullptr;  // neither: the bytes
    // The chip selects (Event::ce), there only once a second module is
    // attached, so that a record of one module reads as it always did.
    bool chip_selects = false;
};

const Field CHIP_SELECTS_FIELD = {"ce", nullptr, nullptr, true};

// The order of `fields` is the order on the line. Changing a row changes writer and reader
// together, so records made with the earlier row may no longer parse.
struct Layout {
    Call call;
    const char *keyword;
    std::vector<Field> fields;
};

const std::vector<Layout> &layouts()
{
    static const std::vector<Layout> table = {
        {Call::Setup, "setup", {{"result", &Event::result}}},
        {Call::PinMode, "pinmode", {{"pin", &Event::pin}, {"mode", &Event::value}}},
        {Call::DigitalWrite, "write", {{"pin", &Event::pin}, {"level", &Event::value}}},
        {Call::SpiSetup, "spisetup",
         {{"channel", &Event::channel}, {"speed", &Event::value}, {"result", &Event::result}}},
        {Call::Transfer, "transfer",
         {{"channel", &Event::channel},
          CHIP_SELECTS_FIELD,
          {"cs", nullptr, &Event::cs},
          {"dc", nullptr, &Event::dc},
          {"rst", nullptr, &Event::rst},
          {"result", &Event::result},
          {"bytes"}}},
        {Call::PwmCreate, "pwmcreate",
         {{"pin", &Event::pin}, {"value", &Event::value}, {"range", &Event::range}, {"result", &Event::result}}},
        {Call::PwmWrite, "pwmwrite", {{"pin", &Event::pin}, {"value", &Event::value}}},
        {Call::Delay, "delay", {{"ms", &Event::value}, CHIP_SELECTS_FIELD}},
    };
    return table;
}

const Layout &layout_of(Call call)
{
    for (const Layout &l : layouts())
        if (l.call == call)
            return l;
    // Reached when a Call has no row in layouts(). A new kind of call needs its row there before
    // it can be formatted.
    throw std::logic_error("a call without a record layout");
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::vector<uint8_t> parse_hex(const std::string &text)
{
    // Checked first, since the loop takes digits in pairs: "F800" gives F8 and 00, while "F80"
    // would leave a digit without a partner. Empty text gives no bytes, which is how an empty
    // transfer reads back.
    if (text.size() % 2)
        throw std::runtime_error("odd number of hex digits");
    std::vector<uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            throw std::runtime_error("not upper-case hex: " + text.substr(2 * i, 2));
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

int parse_int(const std::string &text)
{
    std::size_t used = 0;
    int n = 0;
    try {
        n = std::stoi(text, &used, 10);
    } catch (const std::exception &) {
        used = 0;
    }
    // stoi stops at the first character it cannot use, so "12x" leaves used at 2 against a size of
    // 3. A number too large for int throws and lands here with used at 0. Empty text needs its own
    // test, because there 0 equals the size.
    if (text.empty() || used != text.size())
        throw std::runtime_error("not a number: \"" + text + "\"");
    return n;
}

// "0", "1", "0,1", or "none" for a transfer with neither selected.
std::string chip_selects_text(int bits)
{
    std::string text;
    for (int cs = 0; cs < CHIP_SELECTS; ++cs)
        if (bits & ce_bit(cs))
            text += (text.empty() ? "" : ",") + std::to_string(cs);
    return text.empty() ? "none" : text;
}

int parse_chip_selects(const std::string &text)
{
    // Compares with the writer's own text for each mask, so only the spelling chip_selects_text
    // gives is accepted: "0,1" matches, "1,0" does not.
    for (int bits = 0; bits < ce_bit(CHIP_SELECTS); ++bits)
        if (text == chip_selects_text(bits))
            return bits;
    throw std::runtime_error("ce is not 0, 1, 0,1 or none: \"" + text + "\"");
}

}  // namespace

std::string format_event(const Event &e)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    const Layout &layout = layout_of(e.call);
    std::string line = layout.keyword;
    for (const Field &f : layout.fields) {
        // A negative ce means that the chip selects are not part of this event, so the field is
        // left out altogether; 0 is different and is written as "none".
        if (f.chip_selects && e.ce < 0)
            continue;
        line += ' ';
        line += f.name;
        line += '=';
        if (f.chip_selects) {
            line += chip_selects_text(e.ce);
        } else if (f.number) {
            line += std::to_string(e.*f.number);
        } else if (f.flag) {
            line += e.*f.flag ? '1' : '0';
        } else {
            // Two digits for each byte, and one character more, which covers the newline
            // RecordWriter::write appends.
            line.reserve(line.size() + 2 * e.bytes.size() + 1);
            for (uint8_t b : e.bytes) {
                line += DIGITS[b >> 4];
                line += DIGITS[b & 15];
            }
        }
    }
    return line;
}

Event parse_event(const std::string &line)
{
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    const Layout *layout = nullptr;
    for (const Layout &l : layouts())
        if (keyword == l.keyword)
            layout = &l;
    if (!layout)
        throw std::runtime_error("unknown call \"" + keyword + "\"");
    // Starting values for whatever the call's layout does not carry. They stay in the event, as ce
    // does when its optional field is absent.
    Event e{layout->call, -1, 0, 0, -1, 0, false, false, false, {}, -1};
    std::string word;
    // `word` is always one ahead: it holds the next word not yet claimed by a field, and have_word
    // says whether there is one.
    bool have_word = static_cast<bool>(words >> word);
    for (const Field &f : layout->fields) {
        const std::string start = std::string(f.name) + "=";
        const bool named = have_word && word.compare(0, start.size(), start) == 0;
        // The optional field is skipped without using up the word, which the next field then
        // tries. In "transfer channel=0 cs=0 ..." the word "cs=0" does not start with "ce=", so it
        // is kept for cs.
        if (f.chip_selects && !named)
            continue;
        if (!named)
            throw std::runtime_error(std::string("expected ") + f.name + "= in " + keyword);
        const std::string value = word.substr(start.size());
        have_word = static_cast<bool>(words >> word);
        if (f.chip_selects) {
            e.ce = parse_chip_selects(value);
        } else if (f.number) {
            e.*f.number = parse_int(value);
        } else if (f.flag) {
            if (value != "0" && value != "1")
                throw std::runtime_error(std::string(f.name) + " is not 0 or 1");
            e.*f.flag = value == "1";
        } else {
            e.bytes = parse_hex(value);
        }
    }
    if (have_word)
        throw std::runtime_error("more than the fields of " + keyword + ": \"" + word + "\"");
    return e;
}

// A record without an end line is still returned with the events it holds; `complete` is set to
// true only where a well-formed end line is met. A malformed line anywhere throws, and nothing is
// returned.
RecordFile read_record_file(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    RecordFile record;
    std::string line;
    std::size_t number = 0;
    bool ended = false;
    while (std::getline(in, line)) {
        ++number;
        try {
            if (number == 1) {
                if (line != HEADER)
                    throw std::runtime_error(std::string("the first line is not \"") + HEADER + "\"");
            } else if (ended) {
                throw std::runtime_error("a line after the end line");
            } else if (line.compare(0, 4, "end ") == 0) {
                unsigned long long kept = 0, dropped = 0;
                char extra = 0;
                // The %c catches anything after the second number: a clean line converts two
                // items, a line with a tail converts three and is refused.
                if (std::sscanf(line.c_str(), "end kept=%llu dropped=%llu%c", &kept, &dropped, &extra) != 2)
                    throw std::runtime_error("malformed end line");
                // Shows lines lost or added in the middle of a file, which each parse well on
                // their own. Dropped calls have no lines, so their count is taken as it stands.
                if (kept != record.events.size())
                    throw std::runtime_error("the end line counts " + std::to_string(kept) + " calls, the file holds " +
                                             std::to_string(record.events.size()));
                record.dropped = std::size_t(dropped);
                record.complete = true;
                ended = true;
            } else {
                record.events.push_back(parse_event(line));
            }
        } catch (const std::runtime_error &error) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    if (number == 0)
        throw std::runtime_error(path + ": empty");
    return record;
}

// Drops the counts and the `complete` mark, so a caller who must tell a cut record from a whole
// one needs read_record_file.
std::vector<Event> read_record(const std::string &path) { return read_record_file(path).events; }

bool RecordWriter::open(const std::string &path, std::size_t limit)
{
    std::string error;
    file_ = open_stream(path, error);
    if (!file_) {
        say("cannot write the record: %s", error.c_str());
        failed_ = true;
        return false;
    }
    path_ = path;
    limit_ = limit;
    kept_ = dropped_ = 0;
    failed_ = false;
    // path_ is set before this, because stop_on_error names it. The file has been made by now, so
    // a failure here still returns true, and failed() tells of it.
    if (std::fprintf(file_, "%s\n", HEADER) < 0)
        stop_on_error();
    return true;
}

// A write that failed leaves the file cut: said once, with the cause, and
// nothing more goes in (the missing end line marks it incomplete).
void RecordWriter::stop_on_error()
{
    // Call this straight after the failing write or flush: abandon_stream takes the cause from
    // errno, which another library call in between could change.
    failed_ = true;
    abandon_stream(file_, "the record", path_, "; it stops here, without its end line");
}

void RecordWriter::write(const Event &event)
{
    if (!file_)
        return;
    // With a limit of 2, five calls leave two event lines and "end kept=2 dropped=3". A limit of 0
    // keeps only the header and the end line.
    if (kept_ >= limit_) {
        ++dropped_;
        return;
    }
    ++kept_;
    std::string line = format_event(event);
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size())
        stop_on_error();
}

void RecordWriter::flush()
{
    if (file_ && std::fflush(file_) != 0)
        stop_on_error();
}

void RecordWriter::finish()
{
    if (!file_)
        return;
    if (std::fprintf(file_, "end kept=%zu dropped=%zu\n", kept_, dropped_) < 0) {
        stop_on_error();
        return;
    }
    std::string error;
    const bool closed = close_stream(file_, error);
    // close_stream gives up the stream whether or not it reports an error, so the pointer is
    // cleared before the result is looked at. A second finish() then does nothing.
    file_ = nullptr;
    if (!closed) {
        failed_ = true;
        say("cannot finish the record %s: %s", Lcd_printed_name(path_).c_str(), error.c_str());
    }
}

}  // namespace standin
