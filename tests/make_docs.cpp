// The pages a reader follows: every relative link in README.md and
// docs/*.md reaches a file of the tree (and its #anchor a heading of that
// page), and every `make TARGET` they name in code is a target of the
// Makefile or of mk/*.mk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Root of the tree, given by the build as a macro; the pages and makefiles are found under it.
const fs::path SOURCE = LCD_SOURCE_DIR;

// A file that cannot be opened reads as an empty string, with no error of its own, so callers must
// check for existence or for expected content.
std::string text_of(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<fs::path> pages()
{
    std::vector<fs::path> found = {SOURCE / "README.md"};
    for (const auto &entry : fs::directory_iterator(SOURCE / "docs"))
        if (entry.path().extension() == ".md")
            found.push_back(entry.path());
    // A directory is listed in no set order, so the docs pages are sorted to keep failures in a
    // steady order; README.md stays first.
    std::sort(found.begin() + 1, found.end());
    return found;
}

// A heading's anchor as GitHub makes it: lower case, spaces to hyphens,
// other punctuation dropped.
std::string anchor_of(const std::string &heading)
{
    std::string anchor;
    // The bytes are taken unsigned because std::isalnum is undefined for negative values. Bytes
    // from 0x80 up are kept, so UTF-8 letters survive. "Wiring & power (CE0)" gives
    // "wiring--power-ce0": both spaces round the dropped "&" become hyphens.
    for (unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80)
            anchor += char(std::tolower(c));
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

std::set<std::string> anchors_of(const std::string &page)
{
    std::set<std::string> anchors;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '#') {
            // Skips the marks and the spaces after them together: "## Wiring" has its text at 3. A
            // line of marks alone has no text and makes no anchor.
            const size_t text = line.find_first_not_of("# ");
            if (text != std::string::npos)
                anchors.insert(anchor_of(line.substr(text)));
        }
    return anchors;
}

struct Link {
    std::string target;
    int line;
};

// Markdown links [text](target) and pictures ![text](target), outside
// code; a target with a scheme (https:, mailto:) is not the tree's.
std::vector<Link> relative_links(const std::string &page)
{
    // Starts at the "](" that links and pictures share; the target runs to the closing parenthesis
    // and holds no space.
    static const std::regex link(R"(\]\(([^)\s]+)\))");
    std::vector<Link> links;
    std::istringstream lines(page);
    int number = 0;
    bool fenced = false;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // The toggle comes before the test below, so an opening fence is itself skipped.
        if (line.compare(0, 3, "```") == 0)
            fenced = !fenced;
        if (fenced)
            continue;
        for (std::sregex_iterator it(line.begin(), line.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1];
            if (target.find(':') == std::string::npos)
                links.push_back({target, number});
        }
    }
    return links;
}

// The targets a `make` names in code: `make NAME ...` in a code span, or
// at the start of a code line; variables (NAME=...) and options skipped.
std::vector<Link> make_targets_named(const std::string &page)
{
    static const std::regex span("`make((?: [^`]+)?)`");
    // Wants an indent before make, which the rewritten line below always has; the group is all
    // that follows the word, or empty for a bare make.
    static const std::regex code_line(R"(^(?:    |\t)\s*make((?: .*)?)$)");
    std::vector<Link> named;
    std::istringstream lines(page);
    int number = 0;
    bool fenced = false;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (line.compare(0, 3, "```") == 0) {
            fenced = !fenced;
            continue;
        }
        std::vector<std::string> tails;
        for (std::sregex_iterator it(line.begin(), line.end(), span), end; it != end; ++it)
            tails.push_back((*it)[1]);
        std::smatch m;
        // Any indent and a "$ " prompt become four spaces, so "$ make test" in a fence matches and
        // leaves the tail " test". The string needs a name because the match points into it.
        const std::string bare = std::regex_replace(line, std::regex(R"(^\s*(\$ )?)"), "    ");
        // The indent is looked for in the line as written, since the rewritten one is always
        // indented and would let prose through.
        if ((fenced || line.compare(0, 4, "    ") == 0) && std::regex_match(bare, m, code_line))
            tails.push_back(m[1]);
        for (const std::string &tail : tails) {
            std::istringstream words(tail);
            for (std::string word; words >> word;) {
                // The rest belongs to a comment or another command. From "make -j4 test PNG=off #
                // quick" only "test" is kept.
                if (word[0] == '#' || word == "&&" || word == "|" || word == ";")
                    break;
                if (word.find('=') != std::string::npos || word[0] == '-' || word[0] == '[')
                    continue;
                named.push_back({word, number});
            }
        }
    }
    return named;
}

// The targets the Makefile and mk/*.mk define: rule heads and .PHONY lists.
std::set<std::string> make_targets()
{
    std::vector<fs::path> files = {SOURCE / "Makefile"};
    for (const auto &entry : fs::directory_iterator(SOURCE / "mk"))
        if (entry.path().extension() == ".mk")
            files.push_back(entry.path());
    // Names must start in the first column, which leaves out tab-indented recipes. The lookahead
    // refuses ":=" and "::", so "CC := gcc" defines no target.
    static const std::regex rule(R"(^([A-Za-z0-9_./%-]+(?:[ \t]+[A-Za-z0-9_./%-]+)*)[ \t]*:(?![=:]))");
    std::set<std::string> targets;
    for (const fs::path &file : files) {
        std::istringstream lines(text_of(file));
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, rule))
                continue;
            std::istringstream names(m[1]);
            for (std::string name; names >> name;)
                targets.insert(name);
            if (m[1] == ".PHONY") {
                // The match starts the line and ends at the colon, so its length is where the list
                // begins: 7 for ".PHONY: test run".
                std::istringstream listed(line.substr(size_t(m.length(0))));
                for (std::string name; listed >> name;)
                    targets.insert(name);
            }
        }
    }
    return targets;
}

TEST(Docs, EveryRelativeLinkReachesAFileOfTheTree)
{
    for (const fs::path &page : pages()) {
        const std::string text = text_of(page);
        for (const Link &link : relative_links(text)) {
            // Without a "#" the whole target is the file. "#wiring" leaves an empty file name,
            // meaning the page itself; other paths start from the page's own folder.
            const size_t hash = link.target.find('#');
            const std::string file = link.target.substr(0, hash);
            const fs::path reached = file.empty() ? page : page.parent_path() / file;
            SCOPED_TRACE(page.filename().string() + ":" + std::to_string(link.line) + ": " + link.target);
            // Ends the test at the first missing file, before its headings would be read; a wrong
            // anchor below lets the loop go on.
            ASSERT_TRUE(fs::exists(reached)) << fs::relative(reached, SOURCE).string() << " is not in the tree";
            if (hash != std::string::npos && reached.extension() == ".md") {
                EXPECT_EQ(anchors_of(text_of(reached)).count(link.target.substr(hash + 1)), 1u)
                    << "no heading of " << reached.filename().string() << " makes that anchor";
            }
        }
    }
}

TEST(Docs, EveryMakeTargetNamedIsDefined)
{
    const std::set<std::string> targets = make_targets();
    // Stops here with one message if the makefiles gave nothing, instead of failing for each name
    // in the pages.
    ASSERT_TRUE(targets.count("test") && targets.count("run")) << "the Makefile's rules were not read";
    int named = 0;
    for (const fs::path &page : pages())
        for (const Link &target : make_targets_named(text_of(page))) {
            ++named;
            EXPECT_EQ(targets.count(target.target), 1u)
                << page.filename().string() << ":" << target.line << ": make " << target.target
                << " is no target of the Makefile or mk/*.mk";
        }
    // If no commands were found the loop above would pass having checked nothing, so at least six
    // are required.
    EXPECT_GT(named, 5) << "the pages' make commands were not found";
}

}  // namespace
