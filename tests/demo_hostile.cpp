// The built demo run as a careless or hostile user would run it: settings
// it cannot understand, outputs that name devices, FIFOs, sockets, folders
// or each other, links planted where temporaries go, a full disk, runs
// killed at any moment and two runs on one picture. Each run must end with
// its own line and status, and change nothing but its outputs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "standin/standin.h"
#include "support/png_io.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

const std::string GOLDEN_SCENE = std::string(LCD_SOURCE_DIR) + "/tests/golden/scene.png";
const std::string GOLDEN_PICTURE = std::string(LCD_SOURCE_DIR) + "/tests/golden/picture.png";

bool is_root() { return geteuid() == 0; }

void write_text(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Every entry under `dir` with what it is (links not followed, nothing but
// regular files opened), apart from the run's own outputs: a path in
// `outputs`, or under one ending in '/'.
std::map<std::string, std::string> snapshot(const std::string &dir, const std::set<std::string> &outputs)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), dir).string();
        bool output = name == ".stdout" || name == ".stderr";
        for (const std::string &o : outputs)
            output = output || name == o || (o.back() == '/' && name.compare(0, o.size(), o) == 0);
        if (output)
            continue;
        struct stat st {};
        lstat(it->path().c_str(), &st);
        std::ostringstream what;
        what << std::oct << st.st_mode << std::dec;
        if (S_ISREG(st.st_mode))
            what << " " << read_file(it->path().string());
        else if (S_ISLNK(st.st_mode))
            what << " -> " << fs::read_symlink(it->path()).string();
        else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            what << " device " << major(st.st_rdev) << "," << minor(st.st_rdev);
        entries[name] = what.str();
    }
    return entries;
}

// Names in `dir` that look like a temporary of ours or of the old scheme.
std::vector<std::string> temporaries_in(const std::string &dir)
{
    std::vector<std::string> found;
    for (const auto &entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".lcdsim-") != std::string::npos || (name.size() > 4 && name.substr(name.size() - 4) == ".tmp"))
            found.push_back(name);
    }
    return found;
}

// A tmpfs on `folder` while the object lives, when the test may mount one
// (root); else the folder stays as it is.
class Tmpfs {
public:
    Tmpfs(const std::string &folder, const std::string &size) : folder_(folder)
    {
        fs::create_directories(folder);
        mounted_ = is_root() &&
                   mount("lcdsim-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size).c_str()) == 0;
    }
    ~Tmpfs()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// A disk that is full after 4 KiB: a tmpfs of one page when the test may
// mount one, else a file size limit of 4 KiB on the runs, with SIGXFSZ
// ignored so that writes fail with EFBIG instead of killing them.
class SmallDisk {
public:
    explicit SmallDisk(const std::string &folder)
        : tmpfs_(folder, "4k"), cause_(std::strerror(tmpfs_.mounted() ? ENOSPC : EFBIG))
    {
    }
    const std::string &cause() const { return cause_; }

    // Runs `run` with the limit in force for the processes it starts.
    template <typename Run>
    auto limited(Run run)
    {
        if (tmpfs_.mounted())
            return run();
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        void (*old)(int) = signal(SIGXFSZ, SIG_IGN);
        auto result = run();
        signal(SIGXFSZ, old);
        setrlimit(RLIMIT_FSIZE, &saved);
        return result;
    }

private:
    Tmpfs tmpfs_;
    std::string cause_;
};

void make_fifo(const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

// Bound by its name in its folder: a socket's whole path may be longer
// than an address holds.
void make_socket(const std::string &path)
{
    const fs::path here = fs::current_path();
    fs::current_path(fs::path(path).parent_path());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", fs::path(path).filename().c_str());
    const int bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    close(fd);  // the socket file stays
    fs::current_path(here);
    ASSERT_EQ(bound, 0) << path;
}

struct Hostile {
    const char *name;
    Env env;                                    // on top of virtual time, 2 frames, no picture
    void (*prepare)(const std::string &dir);    // what the folder holds before the run
    int status;
    std::vector<std::string> lines;             // each one whole line of standard error; {cause}: the disk's
    std::set<std::string> outputs;              // what the run may write ("f/": all under f)
    int needs = 0;                              // FULL_DISK, ROOT, PNG
    void (*check)(const std::string &dir) = nullptr;
};

constexpr int FULL_DISK = 1;  // "full" is a disk with no room
constexpr int ROOT = 2;       // makes a device node
constexpr int PNG = 4;        // writes pictures (libpng)

void PrintTo(const Hostile &c, std::ostream *os) { *os << c.name; }

const char *const REFUSED_PICTURE = "lcdsim: ends with status 3: LCDSIM_PNG failed or refused";
const char *const STOPPED = "lcdsim: stopped after frame 2, as LCDSIM_STOP_AFTER asks";

void nothing(const std::string &) {}

void expect_complete_record(const std::string &path)
{
    try {
        EXPECT_TRUE(standin::read_record_file(path).complete) << path;
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
}

const Hostile CASES[] = {
    // Settings that bound the run or choose its outputs: not a single call
    // takes effect, and nothing is written.
    {"stop-after-not-a-number", {{"LCDSIM_STOP_AFTER", "x"}, {"LCDSIM_PNG", "panel.png"}, {"LCDSIM_RECORD", "calls"}},
     nothing, 2, {"lcdsim: LCDSIM_STOP_AFTER=x is not understood: the program is stopped before it starts"}, {}},
    {"virtual-time-yes", {{"LCDSIM_VIRTUAL_TIME", "yes"}, {"LCDSIM_PNG", "panel.png"}}, nothing, 2,
     {"lcdsim: LCDSIM_VIRTUAL_TIME=yes is not understood: the program is stopped before it starts"}, {}},
    {"capture-limit-too-small", {{"LCDSIM_VCD", "wire.vcd"}, {"LCDSIM_VCD_LIMIT", "100"}}, nothing, 2,
     {"lcdsim: LCDSIM_VCD_LIMIT=100 is not understood: the program is stopped before it starts"}, {}},
    {"empty-picture-path", {{"LCDSIM_PNG", ""}}, nothing, 2,
     {"lcdsim: LCDSIM_PNG= is not understood: the program is stopped before it starts"}, {}},
    // A look not understood keeps its default.
    {"view-sideways", {{"LCDSIM_VIEW", "sideways"}}, nothing, 0,
     {"lcdsim: LCDSIM_VIEW=sideways is not understood, some or all of it ignored", STOPPED}, {}},
    // No frame ever comes: the bound still ends the run.
    {"transfers-fail", {{"LCDSIM_FAIL", "transfer"}, {"LCDSIM_RECORD", "calls"}}, nothing, 4,
     {"lcdsim: stopped after 2 pauses in a row with no frame (0 in all), as LCDSIM_STOP_AFTER=2 bounds the run"},
     {"calls"}, 0, [](const std::string &dir) { expect_complete_record(dir + "/calls"); }},
    // Outputs that name what is not a file are refused, and left as they are.
    {"picture-is-a-fifo", {{"LCDSIM_PNG", "panel.png"}}, [](const std::string &d) { make_fifo(d + "/panel.png"); }, 3,
     {"lcdsim: LCDSIM_PNG=panel.png names a FIFO, not a file: no picture is written", REFUSED_PICTURE}, {}},
    {"picture-is-a-folder", {{"LCDSIM_PNG", "shown"}}, [](const std::string &d) { fs::create_directory(d + "/shown"); },
     3, {"lcdsim: LCDSIM_PNG=shown names a directory, not a file: no picture is written", REFUSED_PICTURE}, {}},
    {"picture-links-to-a-fifo", {{"LCDSIM_PNG", "panel.png"}},
     [](const std::string &d) {
         fs::create_directory(d + "/outside");
         make_fifo(d + "/outside/pipe");
         fs::create_symlink("outside/pipe", d + "/panel.png");
     },
     3, {"lcdsim: LCDSIM_PNG=panel.png names a FIFO, not a file: no picture is written", REFUSED_PICTURE}, {}},
    {"picture-is-a-device", {{"LCDSIM_PNG", "null"}},
     [](const std::string &d) { ASSERT_EQ(mknod((d + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); }, 3,
     {"lcdsim: LCDSIM_PNG=null names a character device, not a file: no picture is written", REFUSED_PICTURE}, {},
     ROOT},
    {"record-is-a-fifo", {{"LCDSIM_RECORD", "calls"}}, [](const std::string &d) { make_fifo(d + "/calls"); }, 3,
     {"lcdsim: LCDSIM_RECORD=calls names a FIFO, not a file: no record is written",
      "lcdsim: ends with status 3: LCDSIM_RECORD failed or refused"},
     {}},
    {"capture-is-a-socket", {{"LCDSIM_VCD", "wire.vcd"}}, [](const std::string &d) { make_socket(d + "/wire.vcd"); },
     3,
     {"lcdsim: LCDSIM_VCD=wire.vcd names a socket, not a file: no logic capture is written",
      "lcdsim: ends with status 3: LCDSIM_VCD failed or refused"},
     {}},
    {"frames-is-a-file", {{"LCDSIM_FRAMES", "frames"}}, [](const std::string &d) { write_text(d + "/frames", "mine"); },
     3,
     {"lcdsim: LCDSIM_FRAMES=frames names a regular file, not a folder: no frames are written",
      "lcdsim: ends with status 3: LCDSIM_FRAMES failed or refused"},
     {}},
    // A link planted at the old fixed temporary name leads nowhere now; the
    // picture gets the mode a plain create gives (the umask here is 027).
    {"link-planted-at-the-temporary", {{"LCDSIM_PNG", "panel.png"}},
     [](const std::string &d) {
         fs::create_directory(d + "/outside");
         write_text(d + "/outside/victim", "precious");
         fs::create_symlink("outside/victim", d + "/panel.png.tmp");
     },
     0, {STOPPED}, {"panel.png"}, PNG,
     [](const std::string &dir) {
         struct stat st {};
         ASSERT_EQ(stat((dir + "/panel.png").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 0777, 0640u);
     }},
    // Two outputs on one file: the second is refused.
    {"record-and-capture-on-one-file", {{"LCDSIM_RECORD", "x"}, {"LCDSIM_VCD", "./x"}}, nothing, 3,
     {"lcdsim: LCDSIM_VCD=./x is the file LCDSIM_RECORD writes: no logic capture is written",
      "lcdsim: ends with status 3: LCDSIM_VCD failed or refused"},
     {"x"}, 0, [](const std::string &dir) { expect_complete_record(dir + "/x"); }},
    {"picture-and-record-on-one-file", {{"LCDSIM_PNG", "out"}, {"LCDSIM_RECORD", "sub/../out"}},
     [](const std::string &d) { fs::create_directory(d + "/sub"); }, 3,
     {"lcdsim: LCDSIM_RECORD=sub/../out is the file LCDSIM_PNG writes: no record is written",
      "lcdsim: ends with status 3: LCDSIM_RECORD failed or refused"},
     {"out"}},
    // The frames folder is made first, so the picture may live in it; frames
    // of an earlier run there are counted, and those past this run's stay.
    {"picture-in-the-frames-folder", {{"LCDSIM_FRAMES", "f"}, {"LCDSIM_PNG", "f/panel.png"}}, nothing, 0, {STOPPED},
     {"f", "f/"}, PNG,
     [](const std::string &dir) {
         for (const char *name : {"panel.png", "frame-0001.png", "frame-0002.png"})
             EXPECT_TRUE(fs::is_regular_file(dir + "/f/" + name)) << name;
     }},
    {"frames-of-an-earlier-run", {{"LCDSIM_FRAMES", "f"}},
     [](const std::string &d) {
         fs::create_directory(d + "/f");
         for (const char *name : {"frame-0001.png", "frame-0002.png", "frame-0003.png"})
             write_text(d + "/f/" + name, "old");
     },
     0,
     {"lcdsim: the frames folder f already holds 3 numbered frames: this run's replace them from frame-0001.png on, "
      "and the others stay",
      STOPPED},
     {"f/frame-0001.png", "f/frame-0002.png"}, PNG},
    // A full disk: each output says why it failed, leaves no temporary, and
    // the run ends with a status that says so.
    {"record-on-a-full-disk", {{"LCDSIM_RECORD", "full/calls"}}, nothing, 3,
     {"lcdsim: cannot write the record full/calls: {cause}; it stops here, without its end line",
      "lcdsim: ends with status 3: LCDSIM_RECORD failed or refused"},
     {"full/calls"}, FULL_DISK},
    {"capture-on-a-full-disk", {{"LCDSIM_VCD", "full/wire.vcd"}}, nothing, 3,
     {"lcdsim: cannot write the logic capture full/wire.vcd: {cause}; it stops here",
      "lcdsim: ends with status 3: LCDSIM_VCD failed or refused"},
     {"full/wire.vcd"}, FULL_DISK},
    {"picture-on-a-full-disk", {{"LCDSIM_PNG", "full/panel.png"}}, nothing, 3,
     {"lcdsim: cannot write the picture full/panel.png: {cause}", REFUSED_PICTURE}, {}, FULL_DISK | PNG},
    {"frames-on-a-full-disk", {{"LCDSIM_FRAMES", "full"}}, nothing, 3,
     {"lcdsim: cannot write the frame full/frame-0001.png: {cause}",
      "lcdsim: ends with status 3: LCDSIM_FRAMES failed or refused"},
     {}, FULL_DISK | PNG},
};

std::string with_cause(std::string line, const std::string &cause)
{
    const std::size_t at = line.find("{cause}");
    return at == std::string::npos ? line : line.replace(at, 7, cause);
}

class HostileRun : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileRun, EndsWithItsLineAndStatusAndTouchesNothingElse)
{
    const Hostile &c = GetParam();
    if ((c.needs & ROOT) && !is_root())
        GTEST_SKIP() << "making a device node needs root";
    if ((c.needs & PNG) && !png_available())
        GTEST_SKIP() << "the stand-in writes pictures only with libpng (Debian package libpng-dev)";
    const std::string dir = fresh_directory(std::string("hostile-") + c.name);
    std::unique_ptr<SmallDisk> disk;
    if (c.needs & FULL_DISK)
        disk = std::make_unique<SmallDisk>(dir + "/full");
    c.prepare(dir);
    const auto before = snapshot(dir, c.outputs);

    Env env = {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_STOP_AFTER", "2"}, {"LCDSIM_PNG", "off"}};
    env.insert(env.end(), c.env.begin(), c.env.end());
    const mode_t saved_umask = umask(027);
    const auto start = [&] { return run_program(LCD_DEMO_PATH, dir, env); };
    const ProgramRun run = disk ? disk->limited(start) : start();
    umask(saved_umask);

    EXPECT_EQ(run.exit_status, c.status) << run.err;
    const std::vector<std::string> said = lines_of(run.err);
    for (const std::string &line : said)
        EXPECT_EQ(line.compare(0, 8, "lcdsim: "), 0) << "a line not the stand-in's own: " << line;
    for (const std::string &line : c.lines) {
        const std::string expected = with_cause(line, disk ? disk->cause() : "");
        EXPECT_NE(std::find(said.begin(), said.end(), expected), said.end())
            << "missing line: " << expected << "\nstandard error:\n" << run.err;
    }
    EXPECT_EQ(snapshot(dir, c.outputs), before) << "something besides the outputs changed";
    if (disk) {
        EXPECT_EQ(temporaries_in(dir + "/full"), std::vector<std::string>{});
    }
    EXPECT_EQ(temporaries_in(dir).size(), size_t(std::string(c.name) == "link-planted-at-the-temporary"))
        << "only the planted link may look like a temporary";
    if (c.check)
        c.check(dir);
}

INSTANTIATE_TEST_SUITE_P(Demo, HostileRun, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Hostile> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A program started and left running (the demo unless said), killed when
// let go. Its standard error goes to `err` in `dir`, or nowhere.
class Running {
public:
    Running(const std::string &dir, const Env &env, const std::string &program = LCD_DEMO_PATH,
            const std::vector<std::string> &args = {}, const std::string &err = "")
    {
        std::vector<std::string> words;
        const char *emulator = getenv("LCD_TEST_EMULATOR");
        if (emulator && *emulator)
            words.push_back(emulator);
        words.push_back(program);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ != 0)
            return;
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        for (const auto &[name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        const int quiet = open("/dev/null", O_RDWR);
        const int errors = err.empty() ? quiet : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(errors, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ~Running() { kill_now(); }
    void kill_now()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    // Waits for it to end by itself; its exit status, or -1.
    int wait()
    {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

// The picture as it is now, compared with the two goldens: "" when it is
// one of them, else what is wrong.
std::string whole_golden_picture(const std::string &path, const RgbImage &scene, const RgbImage &picture)
{
    RgbImage image;
    std::string error;
    if (!read_png(path, image, error))
        return error;
    if (image.rgb != scene.rgb && image.rgb != picture.rgb)
        return path + " is neither golden frame";
    return "";
}

class PictureUnderStress : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!png_available())
            GTEST_SKIP() << "the stand-in writes pictures only with libpng (Debian package libpng-dev)";
        std::string error;
        ASSERT_TRUE(read_png(GOLDEN_SCENE, scene_, error)) << error;
        ASSERT_TRUE(read_png(GOLDEN_PICTURE, picture_, error)) << error;
    }
    std::string fresh(const std::string &name)
    {
        const std::string dir = fresh_directory(name);
        fs::copy_file(std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp", dir + "/fruits8.bmp");
        return dir;
    }
    RgbImage scene_, picture_;
};

// Killed at any moment, a run leaves the picture whole (the last one, or
// none yet). A run killed between naming a finished picture and renaming
// it (or, where the file system has no unnamed files, as overlayfs before
// Linux 6.6, anywhere while writing it) leaves a temporary; the next run
// removes those of processes that are gone before it writes. However busy
// the machine, one more bounded run then leaves none.
TEST_F(PictureUnderStress, KilledRunsLeaveWholePicturesAndNoPileOfTemporaries)
{
    const std::string dir = fresh("killed");
    // A whole run of a few frames first: the picture is there from then on,
    // and the kills fall anywhere within such a run, however fast it goes.
    const Env env = {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_PNG", "panel.png"}};
    Env bounded = env;
    bounded.push_back({"LCDSIM_STOP_AFTER", "8"});
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(Running(dir, bounded).wait(), 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
    ASSERT_EQ(whole_golden_picture(dir + "/panel.png", scene_, picture_), "");
    std::mt19937 random(14);
    for (int i = 0; i < 200; ++i) {
        Running demo(dir, env);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (span.count() + 1)));
        demo.kill_now();
        ASSERT_EQ(whole_golden_picture(dir + "/panel.png", scene_, picture_), "") << "after killed run " << i;
    }
    ASSERT_EQ(Running(dir, bounded).wait(), 0);
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
    EXPECT_EQ(whole_golden_picture(dir + "/panel.png", scene_, picture_), "");
}

// The pid of a process that has ended and been reaped: a pid no process has
// (until the system hands it out again, far later).
pid_t gone_pid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child;
}

// Names planted before a run, and whether the run must remove each.
struct Planted {
    std::string name;
    bool removed;
    bool link = false;  // a symbolic link to a file outside, not a file
};

void plant(const std::string &dir, const std::vector<Planted> &files)
{
    write_text(dir + "/victim", "precious");
    for (const Planted &p : files) {
        if (p.link)
            fs::create_symlink(fs::absolute(dir + "/victim"), dir + "/" + p.name);
        else
            write_text(dir + "/" + p.name, "left by a killed run");
    }
}

void expect_swept(const std::string &dir, const std::vector<Planted> &files)
{
    for (const Planted &p : files)
        EXPECT_EQ(!fs::exists(fs::symlink_status(dir + "/" + p.name)), p.removed) << p.name;
    EXPECT_EQ(read_file(dir + "/victim"), "precious");
}

// Only its own writer's pattern, only for its outputs, and only of a
// process that is gone: a live one (this test), one the run may not signal
// or that is there (pid 1), any other name and anything but a file stay.
TEST_F(PictureUnderStress, ARunRemovesTheTemporariesOfGoneRunsOfItsOutputsAndNothingElse)
{
    const std::string dir = fresh("sweep");
    const std::string gone = std::to_string(gone_pid()), alive = std::to_string(getpid());
    const std::vector<Planted> here = {
        {".panel.png.lcdsim-" + gone + "-1.tmp", true},
        {".panel.png.lcdsim-" + gone + "-17.tmp", true},
        {".panel.png.lcdsim-" + alive + "-1.tmp", false},
        {".panel.png.lcdsim-1-1.tmp", false},
        {".other.png.lcdsim-" + gone + "-1.tmp", false},
        {".panel.png.lcdsim-" + gone + "-1.tmp~", false},
        {".panel.png.lcdsim-0" + gone + "-1.tmp", false},
        {".panel.png.lcdsim-" + gone + "-.tmp", false},
        {".panel.png.lcdsim-" + gone + ".tmp", false},
        {"panel.png.lcdsim-" + gone + "-1.tmp", false},
        {".panel.png.lcdsim-" + gone + "-2.tmp", false, true},
        {".panel.png." + gone + ".tmp", false},
    };
    const std::vector<Planted> frames = {
        {".frame-0003.png.lcdsim-" + gone + "-1.tmp", true},
        {".frame-12345.png.lcdsim-" + gone + "-4.tmp", true},
        {".frame-3.png.lcdsim-" + gone + "-1.tmp", false},
        {".notes.lcdsim-" + gone + "-1.tmp", false},
        {".frame-0003.png.lcdsim-" + alive + "-1.tmp", false},
    };
    fs::create_directory(dir + "/f");
    plant(dir, here);
    plant(dir + "/f", frames);
    const ProgramRun run = run_program(
        LCD_DEMO_PATH, dir,
        {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_STOP_AFTER", "1"}, {"LCDSIM_PNG", "panel.png"}, {"LCDSIM_FRAMES", "f"}});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    expect_swept(dir, here);
    expect_swept(dir + "/f", frames);
}

// Two runs on one picture, and a reader looking at it all the while: every
// look finds a whole golden frame, and the runs end cleanly.
TEST_F(PictureUnderStress, TwoRunsOnOnePictureNeverMixTheirs)
{
    const std::string dir = fresh("two-runs");
    const Env env = {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_PNG", "panel.png"}, {"LCDSIM_STOP_AFTER", "400"}};
    Running first(dir, env), second(dir, env);
    int looks = 0;
    std::string wrong;
    std::thread reader([&] {
        for (; looks < 2000 && wrong.empty(); ++looks)
            if (fs::exists(dir + "/panel.png"))
                wrong = whole_golden_picture(dir + "/panel.png", scene_, picture_);
    });
    const int first_status = first.wait(), second_status = second.wait();
    reader.join();
    EXPECT_EQ(wrong, "") << "after " << looks << " looks";
    EXPECT_EQ(first_status, 0);
    EXPECT_EQ(second_status, 0);
    EXPECT_EQ(whole_golden_picture(dir + "/panel.png", scene_, picture_), "");
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
}

// The picture generator on a full disk keeps the picture it had, says why,
// and leaves no temporary.
TEST(Generators, AFullDiskKeepsTheOldOutputAndSaysWhy)
{
    if (std::string(LCD_PICTURE_TOOL).empty())
        GTEST_SKIP() << "the generators are not built here (LCD_TOOLS off)";
    const std::string dir = fresh_directory("generator-full");
    SmallDisk disk(dir + "/full");
    write_text(dir + "/full/fruits8.bmp", "old");
    const int status = disk.limited([&] {
        Running tool(dir, {}, LCD_PICTURE_TOOL, {"full/fruits8.bmp"}, ".tool-stderr");
        return tool.wait();
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read_file(dir + "/.tool-stderr"),
              "make_fruit_picture: cannot write full/fruits8.bmp: " + disk.cause() + "\n");
    EXPECT_EQ(read_file(dir + "/full/fruits8.bmp"), "old");
    EXPECT_EQ(temporaries_in(dir + "/full"), std::vector<std::string>{});
}

// The generators remove what their killed runs left (".<name>.<pid>.tmp")
// in the same way, and only that.
TEST(Generators, ARunRemovesTheTemporariesOfGoneRunsOfItsOutputAndNothingElse)
{
    if (std::string(LCD_PICTURE_TOOL).empty())
        GTEST_SKIP() << "the generators are not built here (LCD_TOOLS off)";
    const std::string dir = fresh_directory("generator-sweep");
    const std::string gone = std::to_string(gone_pid()), alive = std::to_string(getpid());
    const std::vector<Planted> files = {
        {".fruits8.bmp." + gone + ".tmp", true},
        {".fruits8.bmp." + alive + ".tmp", false},
        {".fruits8.bmp.1.tmp", false},
        {".fruits8.bmp.x" + gone + ".tmp", false},
        {".fruits8.bmp.0" + gone + ".tmp", false},
        {".other.bmp." + gone + ".tmp", false},
        {".fruits8.bmp.lcdsim-" + gone + "-1.tmp", false},
    };
    plant(dir, files);
    Running tool(dir, {}, LCD_PICTURE_TOOL, {"fruits8.bmp"}, ".tool-stderr");
    EXPECT_EQ(tool.wait(), 0) << read_file(dir + "/.tool-stderr");
    expect_swept(dir, files);
}

}  // namespace
