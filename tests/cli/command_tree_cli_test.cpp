/*
 * Runs skelvar-cli and holds its help text against three other outputs: the bash completion it
 * generates, its man page and its version string. listedUnder pulls command names out of a help
 * text. CompletionStage writes the completion script and a work folder once, and each complete()
 * call then runs bash with fresh COMP_WORDS and COMP_CWORD and collects COMPREPLY. The man page
 * test walks every command and subcommand the help lists, plus the option sets convert shows for
 * each file type and for a folder, and needs each heading and long option in the page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "skelvar_version.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::quoted;
using test::runCli;
using test::TempDir;

using Words = std::set<std::string>;

// The first word of each line below a heading of a help text, up to the
// first empty line: the commands or subcommands it lists.
Words listedUnder(const std::string& help, const std::string& heading)
{
    Words names;
    // The first occurrence of the heading is used, and a help without it gives an empty set rather
    // than a failure.
    const auto at = help.find(heading);
    if (at == std::string::npos)
        return names;
    std::istringstream in(help.substr(at));
    std::string line;
    // Skips the heading line itself.
    std::getline(in, line);
    // Only a truly empty line ends the list; a line of spaces adds no name, because >> finds no
    // word, and reading goes on.
    while (std::getline(in, line) && !line.empty()) {
        std::istringstream words(line);
        std::string name;
        if (words >> name)
            names.insert(name);
    }
    return names;
}

Words listedCommands(const TempDir& dir) { return listedUnder(runCli(dir, "--help").out, "Commands:"); }

Words longOptionsIn(const std::string& text)
{
    Words options;
    // A long option counts only at a line start or after whitespace or a comma, so a double hyphen
    // inside a word is not taken; group 2 is the option, e.g. "  --width N" gives "--width".
    const std::regex option("(^|[\\s,])(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

// A folder as a user has it, with the completion script beside.
struct CompletionStage {
    TempDir dir;
    // Members are built in declaration order, so dir exists before file() is called here; swapping
    // the two lines would use an unbuilt TempDir.
    std::string script = dir.file("skelvar-cli.bash");

    CompletionStage()
    {
        // The script comes from the program itself, so the cases test what the binary generates
        // now.
        const CliRun made = runCli(dir, "completion bash");
        EXPECT_EQ(made.status, 0) << made.err;
        std::ofstream(script) << made.out;
        fs::create_directory(dir.file("work"));
        fs::create_directory(dir.file("work/sub"));
        // Files of several endings, tex.LIF in capitals, so the cases can check which files each
        // command offers and that case does not matter.
        for (const char* name : {"sample.peo", "notes.txt", "tex.LIF", "pic.png", "anim.mad"})
            std::ofstream(dir.file(std::string("work/") + name)) << "x";
    }

    // What Tab offers for the last word, as bash's completion would, in work/.
    Words complete(const std::vector<std::string>& words)
    {
        std::ostringstream cmd;
        // exit 9 stops the script if the cd fails, so completion never lists another folder and
        // the status check below fails.
        cmd << "cd " << quoted(dir.file("work")) << " || exit 9\nsource " << quoted(script) << "\nCOMP_WORDS=(skelvar-cli";
        for (const std::string& w : words)
            cmd << " " << quoted(w);
        // COMP_CWORD is the index of the word being completed: with skelvar-cli at 0, the words
        // {"info", ""} give 2, the empty word.
        cmd << ")\nCOMP_CWORD=" << words.size() << "\n_skelvar_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
        const std::string runner = dir.file("complete.sh");
        std::ofstream(runner) << cmd.str();
        const std::string out = dir.file("complete.out");
        // stderr is dropped; status 0 only shows the script ran through.
        EXPECT_EQ(std::system(("bash " + quoted(runner) + " >" + quoted(out) + " 2>/dev/null").c_str()), 0);
        Words offered;
        std::istringstream in(test::readText(out));
        std::string line;
        // printf prints one empty line when COMPREPLY is empty, and skipping it makes that case an
        // empty set.
        while (std::getline(in, line))
            if (!line.empty())
                offered.insert(line);
        return offered;
    }
};

TEST(CommandTree, EveryCommandCompletesAtTheStart)
{
    CompletionStage s;
    const Words listed = listedCommands(s.dir);
    // More than eight commands keeps an empty or misread help from making the equality below
    // trivial.
    ASSERT_GT(listed.size(), 8u);
    EXPECT_EQ(s.complete({""}), listed);
}

TEST(CommandTree, CompletionFollowsEachCommandsArgumentsAndOptions)
{
    CompletionStage s;
    struct Case {
        std::vector<std::string> words;
        Words offered;
    };
    // Each case is the typed words, the last one being completed, and exactly what Tab must offer;
    // an empty set means nothing, as after --width, which takes a number.
    const Case cases[] = {
        {{"in"}, {"info"}},
        {{"--"}, {"--help", "--version"}},
        {{"info", "--"}, {"--help", "--json"}},
        // Files of the types the command reads (either case), and folders.
        {{"info", ""}, {"sample.peo", "tex.LIF", "anim.mad", "sub"}},
        {{"render", "--width", "10", ""}, {"sample.peo", "sub"}},
        {{"render", "sample.peo", ""}, {"pic.png", "sub"}},
        {{"render", "sample.peo", "--width", ""}, {}},
        {{"lif", ""}, {"export", "repair", "set-header"}},
        {{"lif", "export", "a.lif", ""}, {"pic.png", "sub"}},
        {{"lif", "export", "--mode", "3", "--"}, {"--help", "--mode", "--base", "--stripe", "--background"}},
        {{"convert", ""}, {"sample.peo", "anim.mad", "sub"}},
        {{"convert", "a.peo", "b.peo", "--variant", ""}, {"FS", "FSR"}},
        {{"convert", "a.peo", "b.peo", "--"}, {"--help", "--variant", "--crease", "--check-existing", "--invert-x",
                                               "--out", "--in-place", "--force", "--jobs", "--quiet"}},
        {{"convert", "sub", "--out", ""}, {"sub"}},
        {{"check", ""}, {"sample.peo", "notes.txt", "tex.LIF", "pic.png", "anim.mad", "sub"}},
        // Each further path of a command that takes many.
        {{"check", "sub", "--json", "sample.peo", ""}, {"sample.peo", "notes.txt", "tex.LIF", "pic.png", "anim.mad", "sub"}},
        {{"convert", "sub", "sample.peo", "--out", "o", ""}, {"sample.peo", "anim.mad", "sub"}},
        {{"export", "sub", "--to", ""}, {"gltf", "png"}},
        {{"export", "sub", "--out", ""}, {"sub"}},
        {{"make-sample", ""}, {"sub"}},
        {{"smd", "import", "-y", ""}, {"sample.peo", "sub"}},
        {{"completion", ""}, {"bash"}},
    };
    for (const Case& c : cases) {
        std::string typed;
        for (const std::string& w : c.words)
            typed += " '" + w + "'";
        SCOPED_TRACE(typed);
        EXPECT_EQ(s.complete(c.words), c.offered);
    }
}

TEST(CommandTree, TheManPageHoldsEveryCommandAndOptionTheHelpShows)
{
    TempDir dir;
    const CliRun man = runCli(dir, "--help-man");
    ASSERT_EQ(man.status, 0);
    std::string page = man.out;
    // Read as text: the roff escapes of '-' undone.
    for (std::size_t at; (at = page.find("\\-")) != std::string::npos;)
        page.erase(at, 1);

    // Pairs of the words a man section is titled by and the help whose options that page must
    // hold.
    std::vector<std::pair<std::string, std::string>> helps; // command words, its help
    for (const std::string& name : listedCommands(dir)) {
        const std::string help = runCli(dir, name + " --help").out;
        helps.push_back({name, help});
        for (const std::string& sub : listedUnder(help, "Subcommands:"))
            helps.push_back({name + " " + sub, runCli(dir, name + " " + sub + " --help").out});
    }
    // convert names the types it takes; each has its own options.
    const std::string convertHelp = runCli(dir, "convert --help").out;
    // Each ".ext" in convert's help is taken as a type, and help asked with in.ext out.ext shows
    // that type's own options.
    const std::regex type("\\.([a-z]+)");
    for (auto it = std::sregex_iterator(convertHelp.begin(), convertHelp.end(), type); it != std::sregex_iterator();
         ++it) {
        const std::string ext = (*it)[1];
        helps.push_back({"convert", runCli(dir, "convert in." + ext + " out." + ext + " --help").out});
    }
    // A folder conversion with --out has its own options as well.
    helps.push_back({"convert", runCli(dir, "convert --out DIR --help").out});
    // More than twelve helps shows the walk over commands found them.
    ASSERT_GT(helps.size(), 12u);
    for (const auto& [words, help] : helps) {
        SCOPED_TRACE(words);
        // Each entry needs a ".SS" heading "skelvar-cli <words>"; the convert entries check the
        // same heading again.
        EXPECT_NE(page.find(".SS \"skelvar-cli " + words), std::string::npos);
        for (const std::string& option : longOptionsIn(help))
            EXPECT_NE(page.find(option), std::string::npos) << option;
    }
}

TEST(CommandTree, VersionIsTheProjectsOne)
{
    TempDir dir;
    const CliRun run = runCli(dir, "--version");
    EXPECT_EQ(run.status, 0);
    // Exact output, trailing newline included, against the version the build defines.
    EXPECT_EQ(run.out, std::string("skelvar-cli ") + SKELVAR_VERSION + "\n");
}

} // namespace
} // namespace skelvar
