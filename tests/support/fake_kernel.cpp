/*
 * Collects what a program run on the fake kernel left behind and cuts it into lines and words for
 * tests to check. A run writes kernel.log in its own directory; that file can then be read back
 * and its lines picked by prefix.
 */
#include "support/fake_kernel.h"

#include <sstream>

std::vector<std::string> KernelLog::starting(const std::string &prefix) const
{
    std::vector<std::string> found;
    // compare stops at the line's end, so a line shorter than the prefix just does not match.
    for (const std::string &line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

int KernelLog::count(const std::string &prefix) const { return int(starting(prefix).size()); }

KernelLog read_kernel_log(const std::string &path)
{
    KernelLog log;
    std::istringstream text(read_file(path));
    std::string line;
    while (std::getline(text, line))
        log.lines.push_back(line);
    return log;
}

std::vector<std::string> words_of(const std::string &line)
{
    std::istringstream text(line);
    std::vector<std::string> words;
    std::string word;
    while (text >> word)
        words.push_back(word);
    return words;
}

ProgramRun run_on_fake_kernel(const std::string &program, const std::string &directory,
                              const std::vector<std::string> &args,
                              std::vector<std::pair<std::string, std::string>> env,
                              const std::string &fake_kernel, const std::string &first)
{
    // Added last: the child sets its variables in order, so this one wins over a FAKEKERNEL_LOG
    // already in env.
    env.emplace_back("FAKEKERNEL_LOG", directory + "/kernel.log");
    return run_program(program, directory, args, env, first.empty() ? fake_kernel : first + ":" + fake_kernel);
}
