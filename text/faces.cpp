// Faces from files and from fontconfig patterns.
#include <fontconfig/fontconfig.h>
#include <fcntl.h>
#include <hb-ft.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "lcd_lines.h"
#include "text_internal.h"

namespace lcd_text {

// The library is started at the first call and shared from then on. A failed start is remembered
// as null and not tried again, so add_file checks for null before it opens anything.
FT_Library freetype()
{
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0)
            made = nullptr;
        return made;
    }();
    return library;
}

namespace {

// Each Face takes the next number, and the destructor passes it to forget_face. Unlike an address,
// a number is not taken over by a later face.
uint64_t next_serial = 1;

// A name or a path as the lines print it, between double quotes.
std::string quoted(const std::string &text) { return "\"" + Lcd_printed_name(text) + "\""; }

// FreeType's messages, by the table its error header writes when asked
// (Debian's library is built without FT_Error_String's).
struct Freetype_Message {
    FT_Error error;
    const char *text;
};
#undef FTERRORS_H_
// With the header's include guard undefined, it can be included again, and these macros turn its
// error list into table rows such as {0x02, "unknown file format"}.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST }
constexpr Freetype_Message FREETYPE_MESSAGES[] =
#include FT_ERRORS_H
    ;

std::string freetype_reason(FT_Error error)
{
    for (const Freetype_Message &message : FREETYPE_MESSAGES)
        if (message.error == error)
            return message.text;
    // A code that the table lacks is given as a number. The longest text is 17 characters, 8 hex
    // digits and the terminator, 26 bytes in all.
    char code[32];
    snprintf(code, sizeof code, "FreeType error 0x%02X", static_cast<unsigned>(error));
    return code;
}

// A font read through a descriptor with pread, never mapped: a file cut
// short while a face holds it (a copy over it) makes a read come back
// short, which FreeType reports as an error, where a mapped page past the
// file's new end would end the process with SIGBUS.
unsigned long read_font(FT_Stream stream, unsigned long offset, unsigned char *buffer, unsigned long count)
{
    if (count == 0)  // a seek: an error past the end
        return offset > stream->size ? 1 : 0;
    size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(stream->descriptor.value, buffer + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    return got;
}

// FreeType closes the stream when the face goes, or when it is not
// opened: the descriptor and the record go with it.
void close_font(FT_Stream stream)
{
    close(stream->descriptor.value);
    delete stream;
}

FT_Error open_face(const std::string &path, long index, FT_Face *face)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0)
        return FT_Err_Cannot_Open_Resource;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return FT_Err_Cannot_Open_Resource;
    }
    auto *stream = new FT_StreamRec{};
    stream->size = static_cast<unsigned long>(info.st_size);
    stream->descriptor.value = fd;
    stream->read = read_font;
    stream->close = close_font;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    return FT_Open_Face(freetype(), &args, index, face);
}

// stat follows symbolic links, so a link to a font file counts; a folder or a missing path does
// not.
bool is_file(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The families fontconfig's own configuration stands for whatever is
// installed: any match is what was asked for.
constexpr const char *GENERIC_FAMILIES[] = {"sans-serif", "sans", "serif", "monospace", "mono",
                                            "cursive",    "fantasy", "system-ui", "emoji", "math"};

// Family names compared as fontconfig compares them: without case and
// blanks ("DejaVuSans" is "DejaVu Sans").
std::string folded(const std::string &family)
{
    // Only ASCII letters are lowered and only spaces dropped, so UTF-8 names pass through whole
    // and hyphens still count: "DejaVu Sans" becomes "dejavusans", while "sans serif" is not
    // "sans-serif".
    std::string key;
    for (const char c : family)
        if (c != ' ')
            key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return key;
}

bool generic(const std::string &family)
{
    return std::any_of(std::begin(GENERIC_FAMILIES), std::end(GENERIC_FAMILIES),
                       [&](const char *name) { return folded(family) == folded(name); });
}

// A pattern may list several families; they are read by index until fontconfig has no more. The
// strings belong to the pattern, so they are copied.
std::vector<std::string> families_of(FcPattern *pattern)
{
    std::vector<std::string> families;
    FcChar8 *family = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        families.emplace_back(reinterpret_cast<const char *>(family));
    return families;
}

// True when one of the families asked for is generic or is a family of the
// match (fontconfig compares them without case and blanks).
bool family_asked_for(const std::vector<std::string> &asked, const std::vector<std::string> &matched)
{
    // A pattern such as ":bold" names no family, so no match can be the wrong one.
    if (asked.empty())
        return true;
    for (const std::string &wanted : asked) {
        if (generic(wanted))
            return true;
        for (const std::string &family : matched)
            if (folded(wanted) == folded(family))
                return true;
    }
    return false;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + quoted(name);
    return text;
}

// fontconfig's configuration and its list of fonts, loaded once for the
// process and let go at its exit: fontconfig 2.14 keeps memory that only
// FcFini gives back (a leak to LeakSanitizer otherwise).
FcConfig *loaded_config = nullptr;

void let_fontconfig_go()
{
    // The configuration has to be released before FcFini takes down the library's own state.
    FcConfigDestroy(loaded_config);
    FcFini();
}

std::vector<std::string> fontconfig_notes;

// fontconfig's own lines, in the component's words: the one it prints
// when it can write its cache nowhere said as what it means.
std::string note_of(const std::string &line)
{
    if (line.find("No writable cache directories") != std::string::npos)
        return "fontconfig can write its font cache in no folder: font look-ups will be slow (each start "
               "reads every font again)";
    return "fontconfig: " + line;
}

// fontconfig prints on standard error, unprefixed, while it loads: its
// lines are caught in a file of no name for that while and kept as notes
// (another thread's line of that moment goes there too).
FcConfig *load_catching_lines()
{
    FILE *caught = tmpfile();
    const int saved = caught ? dup(STDERR_FILENO) : -1;
    if (saved < 0) {
        if (caught)
            fclose(caught);
        return FcInitLoadConfigAndFonts();
    }
    fflush(stderr);
    dup2(fileno(caught), STDERR_FILENO);
    FcConfig *config = FcInitLoadConfigAndFonts();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    rewind(caught);
    char line[512];
    while (fgets(line, sizeof line, caught) != nullptr) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (!text.empty())
            fontconfig_notes.push_back(note_of(text));
    }
    fclose(caught);
    return config;
}

FcConfig *fontconfig()
{
    if (!loaded_config) {
        loaded_config = load_catching_lines();
        if (loaded_config)
            atexit(let_fontconfig_go);
    }
    return loaded_config;
}

// Destroys its pattern on every way out of add_pattern, the early refusals included. Strings read
// from the pattern are valid only as long as the owner lives.
struct Pattern_Owner {
    FcPattern *pattern;
    ~Pattern_Owner()
    {
        if (pattern)
            FcPatternDestroy(pattern);
    }
};

}  // namespace

std::vector<std::string> take_fontconfig_notes()
{
    return std::exchange(fontconfig_notes, {});
}

// Takes over the caller's FT_Face. The HarfBuzz font holds a reference of its own to it, so the
// destructor has two to give back.
Face::Face(FT_Face face, std::string path, long index)
    : face_(face), font_(hb_ft_font_create_referenced(face)), path_(std::move(path)), index_(index),
      serial_(next_serial++)
{
    // HarfBuzz takes its advances from FreeType with the flags the glyphs
    // are rendered with.
    hb_ft_font_set_load_flags(font_, LOAD_FLAGS);
}

Face::~Face()
{
    // What is kept under this serial goes first, then HarfBuzz's reference to the face, then the
    // one the constructor took over.
    forget_face(serial_);
    hb_font_destroy(font_);
    FT_Done_Face(face_);
}

void Face::use_size(int size)
{
    // The size is state of the FT_Face, shared by everything that uses this face, so it has to be
    // set before shaping or rendering. Setting the same size again costs nothing.
    if (size == size_)
        return;
    // A width of 0 means the same as the height. HarfBuzz keeps a scale of its own and must be
    // told of the change, or its advances would stay those of the old size.
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
    hb_ft_font_changed(font_);
    size_ = size;
}

// FreeType leaves the name null when a font has none, and a std::string must not be built from
// null.
std::string Face::family() const { return face_->family_name ? face_->family_name : "(no family name)"; }

Result Faces::add_file(const std::string &path, long index)
{
    if (!freetype())
        return font_refused("font file " + quoted(path) + " cannot be opened: FreeType did not start");
    if (!is_file(path)) {
        struct stat info;
        const std::string why = stat(path.c_str(), &info) != 0 ? strerror(errno) : "not a regular file";
        return font_refused("font file " + quoted(path) + " cannot be opened: " + why);
    }
    if (index < 0)
        return font_refused("font file " + quoted(path) + " has no face " + std::to_string(index));
    FT_Face face = nullptr;
    const FT_Error error = open_face(path, index, &face);
    if (error != 0) {
        FT_Face first = nullptr;
        if (index > 0 && open_face(path, 0, &first) == 0) {
            const long count = first->num_faces;
            FT_Done_Face(first);
            return font_refused("font file " + quoted(path) + " has no face " + std::to_string(index) +
                                   " (it has " + std::to_string(count) + ")");
        }
        return font_refused("font file " + quoted(path) + " cannot be opened: " + freetype_reason(error));
    }
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return font_refused("font file " + quoted(path) + " has no outlines (bitmap fonts are not drawn)");
    }
    faces_.push_back(std::make_shared<Face>(face, path, index));
    return {};
}

Result Faces::add_pattern(const std::string &pattern)
{
    FcConfig *config = fontconfig();
    if (!config)
        return font_refused("font " + quoted(pattern) + " cannot be looked up: fontconfig did not start");
    Pattern_Owner asked{FcNameParse(reinterpret_cast<const FcChar8 *>(pattern.c_str()))};
    if (!asked.pattern)
        return font_refused("font pattern " + quoted(pattern) + " cannot be read by fontconfig");
    const std::vector<std::string> families = families_of(asked.pattern);
    FcConfigSubstitute(config, asked.pattern, FcMatchPattern);
    FcDefaultSubstitute(asked.pattern);
    FcResult result = FcResultNoMatch;
    Pattern_Owner match{FcFontMatch(config, asked.pattern, &result)};
    FcChar8 *file = nullptr;
    if (!match.pattern || FcPatternGetString(match.pattern, FC_FILE, 0, &file) != FcResultMatch)
        return font_refused("font " + quoted(pattern) + " not found: fontconfig matches no font");
    const std::vector<std::string> matched = families_of(match.pattern);
    if (!family_asked_for(families, matched))
        return font_refused("font " + quoted(pattern) + " not found: fontconfig offers " +
                               (matched.empty() ? std::string("a font without a family") : joined(matched)) +
                               " instead of " + joined(families));
    int index = 0;
    FcPatternGetInteger(match.pattern, FC_INDEX, 0, &index);
    return add_file(reinterpret_cast<const char *>(file), index);
}

Result Faces::add_language(const std::string &language)
{
    FcConfig *config = fontconfig();
    if (!config)
        return font_refused("a font for the language " + language + " cannot be looked up: fontconfig did not start");
    const std::string pattern = ":lang=" + language;
    Pattern_Owner asked{FcNameParse(reinterpret_cast<const FcChar8 *>(pattern.c_str()))};
    if (!asked.pattern)
        return font_refused("no language " + quoted(language) + " that fontconfig reads");
    FcConfigSubstitute(config, asked.pattern, FcMatchPattern);
    FcDefaultSubstitute(asked.pattern);
    FcResult result = FcResultNoMatch;
    Pattern_Owner match{FcFontMatch(config, asked.pattern, &result)};
    // fontconfig matches some font whatever is installed: only one whose
    // languages hold this one will do.
    FcLangSet *languages = nullptr;
    FcChar8 *file = nullptr;
    if (!match.pattern || FcPatternGetString(match.pattern, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetLangSet(match.pattern, FC_LANG, 0, &languages) != FcResultMatch ||
        FcLangSetHasLang(languages, reinterpret_cast<const FcChar8 *>(language.c_str())) != FcLangEqual)
        return font_refused("no installed font has the language " + language);
    int index = 0;
    FcPatternGetInteger(match.pattern, FC_INDEX, 0, &index);
    const std::string path = reinterpret_cast<const char *>(file);
    for (const auto &face : faces_)
        if (face->path() == path && face->index() == index)
            return {};
    return add_file(path, index);
}

Result Faces::add_default()
{
    const Result family = add_pattern(DEFAULT_FAMILY);
    (void)add_language(DEFAULT_FALLBACK_LANGUAGE);  // where one is installed
    return family;
}

Result Faces::add(const std::string &name)
{
    if (name.empty())
        return add_default();
    if (is_file(name))
        return add_file(name);
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos && colon + 1 < name.size() &&
        name.find_first_not_of("0123456789", colon + 1) == std::string::npos && is_file(name.substr(0, colon)))
        return add_file(name.substr(0, colon), strtol(name.c_str() + colon + 1, nullptr, 10));
    if (name.find('/') != std::string::npos)
        return add_file(name);
    return add_pattern(name);
}

std::string Faces::describe(size_t i) const
{
    // at() throws std::out_of_range for an index past the last face.
    const Face &face = *faces_.at(i);
    const size_t slash = face.path().rfind('/');
    // Index 0 is not shown: "/a/b.ttc" gives "(b.ttc)" for its first face and "(b.ttc:2)" for face
    // 2.
    const std::string index = face.index() > 0 ? ":" + std::to_string(face.index()) : "";
    return face.family() + " (" + face.path().substr(slash == std::string::npos ? 0 : slash + 1) + index + ")";
}

}  // namespace lcd_text
