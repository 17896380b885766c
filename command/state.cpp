/*
 * Stores one frame file a panel between runs and reads it back. state_folder chooses and checks
 * the folder, panel_key describes the panel, and a hash of that key names the file. The full key
 * is also in the header, so two keys sharing a hash are told apart on reading. header_of and
 * kept_frame must agree line by line, and a file that does not match counts as no frame.
 */
#include "command/state.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "command/command.h"
#include "common/whole_file.h"

#ifndef LCD2INCH_BOARD
#define LCD2INCH_BOARD "STANDIN"
#endif

namespace lcd2inch::command {
namespace {

constexpr const char *STATE_SETTING = "LCD2INCH_STATE_DIR";
constexpr const char *MAGIC = "lcd2inch frame 1";
constexpr mode_t FOLDER_MODE = 0700;
// A frame file's header is a few short lines; anything longer is not one.
constexpr std::size_t MAX_HEADER = 8192;

// A variable set to nothing counts as unset, so folder_named goes on to its next choice.
const char *setting(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::optional<std::string> folder_named()
{
    if (const char *asked = setting(STATE_SETTING))
        return std::string(asked);
    if (const char *runtime = setting("XDG_RUNTIME_DIR"))
        return std::string(runtime) + "/lcd2inch";
    if (geteuid() == 0)
        return std::string("/run/lcd2inch");
    return std::nullopt;
}

// FNV-1a: a short, fixed name for a key of any length.
std::string name_of(const std::string &key)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char name[40];
    // Six characters of prefix, 16 hex digits and the terminator make 23, well inside the buffer.
    snprintf(name, sizeof name, "frame-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// Makes "panel.png" and "./panel.png" from one directory give the same key. The tidying works on
// the text alone, so symbolic links are not resolved; on an error the path is used as given.
std::string absolute(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// The empty line ends the text, and the pixels start at the very next byte. For a 240 x 320 model
// the size line is "size 240 320".
std::string header_of(const std::string &key, const Kept_frame &frame)
{
    return std::string(MAGIC) + "\nkey " + key + "\nmodel " + frame.model + "\nsize " +
           std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n\n";
}

}  // namespace

Result<std::string> state_folder()
{
    const std::optional<std::string> named = folder_named();
    if (!named)
        return Error{Fault::argument, std::string("no state folder (set ") + STATE_SETTING +
                                          " or XDG_RUNTIME_DIR): the frame starts from black and is not kept"};
    const std::string &folder = *named;
    // A folder that already exists is no error here; the checks below judge it. mkdir makes the
    // last part of the path only, so the parent must be there.
    if (mkdir(folder.c_str(), FOLDER_MODE) != 0 && errno != EEXIST)
        return Error{Fault::file, "the state folder " + folder + " cannot be made: " + std::strerror(errno)};
    struct stat s;
    // lstat does not follow a link; with stat the symbolic link test below could not match.
    if (lstat(folder.c_str(), &s) != 0)
        return Error{Fault::file, "the state folder " + folder + ": " + std::strerror(errno)};
    if (S_ISLNK(s.st_mode))
        return Error{Fault::file, "the state folder " + folder + " is a symbolic link; refused"};
    if (!S_ISDIR(s.st_mode))
        return Error{Fault::file, "the state folder " + folder + " is not a folder; refused"};
    if (s.st_uid != geteuid())
        return Error{Fault::file, "the state folder " + folder + " is not the user's; refused"};
    return folder;
}

std::string panel_key()
{
    const std::string board = LCD2INCH_BOARD;
    std::string key = board + " /dev/spidev0.0 cs0";
    if (board == "STANDIN") {
        const char *png = std::getenv("LCDSIM_PNG");
        key += " " + absolute(png ? png : "panel.png");
    }
    return key;
}

std::optional<Kept_frame> kept_frame(const std::string &folder, const std::string &key, const Model &model)
{
    // A missing file is the normal first run, so nothing is said.
    std::ifstream in(folder + "/" + name_of(key), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string magic, key_line, model_line, size_line, blank;
    // The tests run left to right, each reading one line in the order header_of wrote them, so
    // reordering them breaks the format.
    if (!std::getline(in, magic) || magic != MAGIC || !std::getline(in, key_line) ||
        key_line != "key " + key || !std::getline(in, model_line) || model_line.rfind("model ", 0) != 0 ||
        model_line.size() > MAX_HEADER || !std::getline(in, size_line) || !std::getline(in, blank) ||
        !blank.empty())
        return std::nullopt;
    Kept_frame frame;
    frame.model = model_line.substr(6);
    std::istringstream size(size_line);
    std::string word;
    if (!(size >> word >> frame.width >> frame.height) || word != "size")
        return std::nullopt;
    // Comparing sizes before the resize means that the memory asked for comes from the model, not
    // from numbers in the file. This mismatch is the one that is said aloud.
    if (frame.model != model.name || frame.width != model.width || frame.height != model.height) {
        say("the kept frame is of " + frame.model + " (" + std::to_string(frame.width) + " x " +
            std::to_string(frame.height) + "), not of " + model.name + " (" + std::to_string(model.width) +
            " x " + std::to_string(model.height) + "): ignored, the panel starts from black");
        return std::nullopt;
    }
    frame.entries.resize(std::size_t(frame.width) * std::size_t(frame.height));
    const std::streamsize bytes = std::streamsize(frame.entries.size() * sizeof(uint16_t));
    // The length must be exact: 153600 bytes for 240 x 320. A short file fails the read, and one
    // byte more fails the peek.
    if (!in.read(reinterpret_cast<char *>(frame.entries.data()), bytes) || in.peek() != EOF)
        return std::nullopt;
    return frame;
}

Result<void> keep_frame(const std::string &folder, const std::string &key, const Kept_frame &frame)
{
    // Header and pixels are joined first so that one write carries both. Entries are already in
    // wire order in memory and are copied as they are.
    std::string bytes = header_of(key, frame);
    bytes.append(reinterpret_cast<const char *>(frame.entries.data()), frame.entries.size() * sizeof(uint16_t));
    std::string error;
    if (!common::write_whole_file(folder + "/" + name_of(key), bytes, error))
        return Error{Fault::file, "the frame could not be kept: " + error};
    return {};
}

}  // namespace lcd2inch::command
