// The moscheck program as a user meets it: each finding's line and the
// source line under it on standard output, the formats, --fix writing a
// file back, the exit status, files it cannot read, and names that cannot
// reach the terminal as they are.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mos_version.h"
#include "run_program.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string MOSCHECK = MOS_BIN_DIR "/moscheck";

class Moscheck : public testing::Test {
protected:
    ScratchFolder scratch{"moscheck-test"};
    const fs::path& dir = scratch.path;

    std::string scene(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
};

// The lines of a text that start with `start`.
std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
    std::vector<std::string> found;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, start.size(), start) == 0) found.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return found;
}

// The user and group nobody.
constexpr uid_t UNPRIVILEGED = 65534;
// The status of a run that the user nobody cannot start.
constexpr int UNPRIVILEGED_CANNOT_RUN = 77;

// moscheck run as the user nobody when the tests run as root (who may
// write where others may not), as the tests' own user otherwise.
ProgramRun run_unprivileged(const std::vector<std::string>& args) {
    OutputCapture capture;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(open("/dev/null", O_RDONLY), 0);
        capture_in_child(capture);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED) != 0 || setuid(UNPRIVILEGED) != 0))
            _exit(UNPRIVILEGED_CANNOT_RUN);
        // A build in a folder that only root may enter.
        if (access(MOSCHECK.c_str(), X_OK) != 0) _exit(UNPRIVILEGED_CANNOT_RUN);
        exec_program(MOSCHECK, args);
    }
    return capture_finish(capture, pid);
}

}  // namespace

TEST_F(Moscheck, EachFindingWithItsLine) {
    std::string clean = scene("clean.scene", "\"Camera Position\" (0, 0, 3) \"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }\n");
    std::string warned = scene("warned.scene", "\"Backgrund\" 3\n\"Sphere\" 1 5\n");
    std::string failing = scene("failing.scene", "\"Union\" {\n  \"Sphere\" 1 5\n  \"Cube\" (1, 1, 1) 5\n");

    ProgramRun run = run_program(MOSCHECK, {clean});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    run = run_program(MOSCHECK, {warned});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, warned + ":1:1: warning: unknown key \"Backgrund\": it is skipped with the values that follow "
                                "it; did you mean \"Background\"?\n"
                                "    1 | \"Backgrund\" 3\n"
                                "      | ^~~~~~~~~~~\n"
                                "      |  Background\n");

    // mossel's own "Expected }, got" line is not among the findings.
    run = run_program(MOSCHECK, {failing, clean, warned});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.substr(0, run.out.find("\n      | ^\n")),
              failing + ":4:1: error: expected '}' to close the block of \"Union\" at 1:1, found the end of the file\n"
                        "    4 |");
    EXPECT_NE(run.out.find(warned + ":1:1: warning: unknown key"), std::string::npos);
    EXPECT_EQ(run.out.find("Expected"), std::string::npos);
    EXPECT_EQ(run.err, "");

    // The first lines alone, as editors and scripts read them.
    run = run_program(MOSCHECK, {"--format=gcc", warned, failing});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, warned + ":1:1: warning: unknown key \"Backgrund\": it is skipped with the values that follow "
                                "it; did you mean \"Background\"?\n" +
                           failing + ":4:1: error: expected '}' to close the block of \"Union\" at 1:1, found the end "
                                     "of the file\n");
}

TEST_F(Moscheck, OneJsonDocumentOfAllFiles) {
    std::string warned = scene("warned.scene", "\"Backgrund\" 3\n\"Sphere\" 1 5\n");
    std::string missing = (dir / "missing.scene").string();
    ProgramRun run = run_program(MOSCHECK, {"--format", "json", warned, missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "{\"files\": [{\"file\": \"" + warned + "\", \"findings\": [{\"line\": 1, \"column\": 1, "
                       "\"end_line\": 1, \"end_column\": 12, \"offset\": 0, \"end_offset\": 11, \"severity\": "
                       "\"warning\", \"code\": \"unknown-key\", \"message\": \"unknown key \\\"Backgrund\\\": it is "
                       "skipped with the values that follow it; did you mean \\\"Background\\\"?\", \"fix\": "
                       "{\"offset\": 1, \"end_offset\": 10, \"replacement\": \"Background\"}}]}, {\"file\": \"" +
                           missing + "\", \"error\": \"No such file or directory\"}]}\n");
}

TEST_F(Moscheck, FilesItCannotRead) {
    std::string failing = scene("failing.scene", "\"Sphere\" (1 2)");
    std::string missing = (dir / "missing.scene").string();
    ProgramRun run = run_program(MOSCHECK, {"--format=gcc", missing, failing, dir.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "moscheck: " + missing + ": No such file or directory\nmoscheck: " + dir.string() +
                           ": Is a directory\n");
    EXPECT_EQ(run.out, failing + ":1:13: error: expected ',' or ')' after a number in the list for the radius of "
                                 "\"Sphere\", found '2'\n");
}

TEST_F(Moscheck, CommandLine) {
    struct Line {
        std::vector<std::string> args;
        int status;
        std::string err;  // its start
    };
    const std::vector<Line> wrong = {
        {{}, 2, "moscheck: no file named\nUsage: moscheck [OPTION]... FILE...\n"},
        {{"--format=xml", "a.scene"}, 2, "moscheck: --format takes text, gcc or json, not xml\n"},
        {{"--max-findings=-1", "a.scene"}, 2, "moscheck: --max-findings takes a count, not -1\n"},
        {{"--fixes", "a.scene"}, 2, "moscheck: unknown option: --fixes\n"},
        {{"a.scene", "--format"}, 2, "moscheck: this option needs a value: --format\n"},
    };
    for (const Line& l : wrong) {
        ProgramRun run = run_program(MOSCHECK, l.args);
        EXPECT_EQ(run.status, l.status) << testing::PrintToString(l.args);
        EXPECT_EQ(run.err.substr(0, l.err.size()), l.err) << testing::PrintToString(l.args);
        EXPECT_EQ(run.out, "");
    }
    ProgramRun run = run_program(MOSCHECK, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: moscheck [OPTION]... FILE...\n", 0), 0u) << run.out;
    for (const char* option : {"--format=FORMAT", "--fix", "--max-findings=N", "--help", "--version"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    run = run_program(MOSCHECK, {"-V"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("moscheck ") + MOS_VERSION + "\n");
    // A name that starts like an option, after "--".
    run = run_program(MOSCHECK, {"--format=gcc", "--", "-odd.scene"});
    EXPECT_EQ(run.status, 2);  // not in this folder
    EXPECT_EQ(run.err, "moscheck: -odd.scene: No such file or directory\n");
}

TEST_F(Moscheck, AtMostSoManyFindingsAFile) {
    // One finding for each of 250 keys it does not know.
    std::string text;
    for (int i = 0; i < 250; ++i) text += "\"Key" + std::to_string(i) + "\" 1\n";
    std::string many = scene("many.scene", text + "\"Sphere\" 1 5\n");
    ProgramRun run = run_program(MOSCHECK, {"--format=gcc", many});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> told = lines_starting(run.out, many + ":");
    ASSERT_EQ(told.size(), 101u);
    EXPECT_EQ(told[99].substr(0, many.size() + 8), many + ":100:1: ");
    EXPECT_EQ(told[100], many + ": note: 150 more findings not shown (--max-findings=0 shows them all)");
    run = run_program(MOSCHECK, {"--format=gcc", "--max-findings=0", many});
    EXPECT_EQ(lines_starting(run.out, many + ":").size(), 250u);
    run = run_program(MOSCHECK, {"--format=gcc", "--max-findings=249", many});
    EXPECT_EQ(lines_starting(run.out, many + ":").back(), many + ": note: 1 more finding not shown (--max-findings=0 "
                                                                 "shows them all)");
    // The error is told past the limit too.
    std::string failing = scene("failing.scene", text + "\"Sphere\" 1 (5 0)\n");
    run = run_program(MOSCHECK, {"--format=gcc", "--max-findings=2", failing});
    EXPECT_EQ(run.status, 1);
    told = lines_starting(run.out, failing + ":");
    ASSERT_EQ(told.size(), 4u);
    EXPECT_NE(told[2].find(":251:15: error: "), std::string::npos) << told[2];
}

TEST_F(Moscheck, NamesShownEscaped) {
    // A name that would set a terminal's title.
    std::string name = "t\x1b]0;pwned\x07.scene";
    std::string path = scene(name, "\"Sphear\" 1 5\n");
    std::string shown = (dir / "t\\e]0;pwned\\x07.scene").string();
    ProgramRun run = run_program(MOSCHECK, {"--format=gcc", path, (dir / ("gone" + name)).string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(lines_starting(run.out, shown + ":").size(), 2u) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.err, "moscheck: " + (dir / "gone").string() + "t\\e]0;pwned\\x07.scene: No such file or directory\n");
    // In JSON, as a JSON string: the name itself, escaped as JSON escapes.
    run = run_program(MOSCHECK, {"--format=json", path});
    EXPECT_NE(run.out.find("t\\u001b]0;pwned\\u0007.scene"), std::string::npos) << run.out;
}

TEST_F(Moscheck, FixWritesTheFileBack) {
    const std::string broken = "\"Camera Positon\" (0, 0, 3)\n\"Mterial\" 2 {\n  \"Union\" {\n    \"Sphear\" 1 (0 0 0)\n"
                               "    \"cube\" (1, 1, 1) (2, 0, 0)\n";
    const std::string repaired = "\"Camera Position\" (0, 0, 3)\n\"Material\" 2 {\n  \"Union\" {\n    \"Sphere\" 1 (0, 0, 0)\n"
                                 "    \"Cube\" (1, 1, 1) (2, 0, 0)\n}\n}\n";
    std::string path = scene("broken.scene", broken);
    chmod(path.c_str(), 0640);
    // Through a link, whose target is written.
    fs::create_symlink(path, dir / "link.scene");
    ProgramRun run = run_program(MOSCHECK, {"--fix", (dir / "link.scene").string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_file(path), repaired);
    EXPECT_TRUE(fs::is_symlink(dir / "link.scene"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));

    // What is left is told as a check tells it; a clean file is not written.
    std::string left = scene("left.scene", "\"Backgrund\" 1 \"Sphere\" 1 (0, 0, -3) \"Modulus\" { }");
    run = run_program(MOSCHECK, {"--fix", "--format=gcc", left});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(left), "\"Background\" 1 \"Sphere\" 1 (0, 0, -3) \"Modulus\" { }");
    EXPECT_EQ(run.out, left + ":1:38: warning: only the first object at the top level is compiled (the \"Sphere\" at "
                              "1:16): this \"Modulus\" is never drawn; put both in a \"Union\"\n");
    struct stat before;
    stat(left.c_str(), &before);
    run = run_program(MOSCHECK, {"--fix", left});
    struct stat after;
    stat(left.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(Moscheck, FixThroughADescriptorReplacesTheFileWhole) {
    // The fix shortens the text: what was past its end must go.
    const std::string broken = "\"Camera Positionnn\" (0, 0, 3)\n\"Material\" 2 {\n  \"Sphere\" 1 (0, 0, 0)\n}\n";
    const std::string fixed = "\"Camera Position\" (0, 0, 3)\n\"Material\" 2 {\n  \"Sphere\" 1 (0, 0, 0)\n}\n";
    std::string path = scene("f.scene", broken);
    for (const std::string redirection : {"/dev/stdin <> ", "/proc/self/fd/3 3<> "}) {
        scene("f.scene", broken);
        ProgramRun run = run_program("/bin/sh", {"-c", shell_program(MOSCHECK) + " --fix " + redirection + path});
        EXPECT_EQ(run.status, 0) << redirection << run.err;
        EXPECT_EQ(read_file(path), fixed) << redirection;
    }
    // Standard output appending to the file fixed: the findings would land
    // in it after the fixed text. Refused, and the file left as it was.
    scene("f.scene", broken);
    ProgramRun run = run_program("/bin/sh", {"-c", shell_program(MOSCHECK) + " --fix /dev/stdout >> " + path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "moscheck: standard output is /dev/stdout itself: --fix would write the findings into it\n");
    EXPECT_EQ(read_file(path), broken);
}

TEST_F(Moscheck, AReportThatCannotBeWrittenIsAFailure) {
    std::string path = scene("typo.scene", "\"Sphear\" 1 5\n");
    for (const char* format : {"text", "gcc", "json"}) {
        ProgramRun run = run_program("/bin/sh", {"-c", shell_program(MOSCHECK) + " --format=" + format + " " + path + " > /dev/full"});
        EXPECT_EQ(run.status, 2) << format;
        EXPECT_EQ(run.err, "moscheck: cannot write standard output: No space left on device\n") << format;
    }
    EXPECT_EQ(run_program("/bin/sh", {"-c", shell_program(MOSCHECK) + " --help > /dev/full"}).status, 2);
}

TEST_F(Moscheck, FixNeverBreaksWhatCompiled) {
    // The key fixed, the union would hold three: the text is left as it was.
    const std::string text = "\"Union\" { \"Sphere\" 1 (0, 0, -3) \"Sphear\" 1 0 \"Cube\" (1, 1, 1) (0, 2, -3) }\n"
                             "\"Backgrund\" 1\n";
    std::string path = scene("three.scene", text);
    ProgramRun run = run_program(MOSCHECK, {"--fix", "--format=gcc", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(path), "\"Union\" { \"Sphere\" 1 (0, 0, -3) \"Sphear\" 1 0 \"Cube\" (1, 1, 1) (0, 2, -3) }\n"
                               "\"Background\" 1\n");
    EXPECT_NE(run.out.find("unknown key \"Sphear\""), std::string::npos) << run.out;
}

TEST_F(Moscheck, FixLeavesWhatItCannotWrite) {
    // Root writes into a folder it may not write: as root, the run is that
    // of the user nobody, whose file it is.
    std::string path = scene("typo.scene", "\"Sphear\" 1 5\n");
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), UNPRIVILEGED, UNPRIVILEGED), 0);
    }
    chmod(dir.c_str(), 0555);
    ProgramRun run = run_unprivileged({"--fix", path});
    chmod(dir.c_str(), 0755);
    if (run.status == UNPRIVILEGED_CANNOT_RUN) GTEST_SKIP() << "the user nobody cannot run " << MOSCHECK;
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("moscheck: " + path + ": not written back: ", 0), 0u) << run.err;
    EXPECT_EQ(read_file(path), "\"Sphear\" 1 5\n");
}

TEST_F(Moscheck, FixWritesBackRegularFilesOnly) {
    // A pipe is checked, but not written back.
    std::string fifo = (dir / "fifo.scene").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid_t writer = fork();
    if (writer == 0) {
        std::ofstream(fifo) << "\"Sphear\" 1 5\n";
        _exit(0);
    }
    ProgramRun run = run_program(MOSCHECK, {"--fix", fifo});
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "moscheck: " + fifo + ": --fix writes back regular files only\n");
    EXPECT_EQ(run.out.rfind(fifo + ":1:1: warning: unknown key \"Sphear\"", 0), 0u) << run.out;
}
