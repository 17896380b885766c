#include "support/scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The base for every process's scratch folder.
fs::path scratch_base()
{
    const char *tmpdir = getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0')
        return tmpdir;
    return fs::path(LCD_TEST_SCRATCH_BASE);
}

std::string program_name()
{
    std::error_code ignored;
    const fs::path self = fs::read_symlink("/proc/self/exe", ignored);
    const std::string name = self.filename().string();
    return name.empty() ? "test" : name;
}

// A test's name as a folder name: parameterised names carry '/'.
std::string folder_name_of(const testing::TestInfo *test)
{
    if (test == nullptr)
        return "outside-tests";
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    return name;
}

// The process's scratch folder and the test folders in it; each test's
// folder goes when the test passes, the process's own when it is empty at
// the end.
class Scratch : public testing::EmptyTestEventListener {
public:
    const fs::path &root()
    {
        if (root_.empty())
            make_root();
        return root_;
    }

    fs::path folder_of(const testing::TestInfo *test)
    {
        const std::string name = folder_name_of(test);
        auto found = folders_.find(name);
        if (found != folders_.end())
            return found->second;
        const fs::path folder = root() / name;
        fs::create_directories(folder);
        folders_[name] = folder;
        return folder;
    }

    void OnTestEnd(const testing::TestInfo &test) override
    {
        auto found = folders_.find(folder_name_of(&test));
        if (found == folders_.end())
            return;
        if (test.result()->Failed()) {
            fprintf(stderr, "scratch: %s.%s failed; its files are kept in %s\n", test.test_suite_name(),
                    test.name(), found->second.c_str());
        } else {
            std::error_code ignored;
            fs::remove_all(found->second, ignored);
        }
        folders_.erase(found);
    }

    void OnTestProgramEnd(const testing::UnitTest &) override { remove_root_if_empty(); }

private:
    // A death test's child started afresh takes its parent's folder, so that
    // what it writes is where the parent looks.
    void make_root()
    {
        const char *inherited = getenv(ROOT_VARIABLE);
        std::error_code ignored;
        if (inherited != nullptr && fs::is_directory(inherited, ignored)) {
            root_ = inherited;
            return;
        }
        const fs::path base = scratch_base();
        std::error_code error;
        fs::create_directories(base, error);
        std::string pattern = (base / ("lcd-" + program_name() + "-XXXXXX")).string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            fprintf(stderr, "scratch: cannot make a folder in %s: %s\n", base.c_str(), strerror(errno));
            abort();
        }
        root_ = name.data();
        owner_ = getpid();
        setenv(ROOT_VARIABLE, root_.c_str(), 1);
        atexit([] { instance().remove_root_if_empty(); });
    }

    void remove_root_if_empty()
    {
        if (root_.empty() || owner_ != getpid())
            return;
        std::error_code ignored;
        for (const auto &[name, folder] : folders_)
            if (name == "outside-tests")
                fs::remove_all(folder, ignored);
        fs::remove(root_, ignored);  // only once it is empty
    }

public:
    static Scratch &instance()
    {
        // Never destroyed: gtest owns it once it is a listener.
        static Scratch *scratch = [] {
            Scratch *s = new Scratch;
            testing::UnitTest::GetInstance()->listeners().Append(s);
            return s;
        }();
        return *scratch;
    }

private:
    static constexpr const char *ROOT_VARIABLE = "LCD_TEST_SCRATCH_ROOT";
    fs::path root_;
    pid_t owner_ = -1;  // the process that made root_, the one to remove it
    std::map<std::string, fs::path> folders_;
};

}  // namespace

std::string scratch_folder()
{
    return Scratch::instance().folder_of(testing::UnitTest::GetInstance()->current_test_info()).string();
}

std::string fresh_directory(const std::string &name)
{
    const fs::path dir = fs::path(scratch_folder()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}
