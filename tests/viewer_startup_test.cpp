// mosview from the outside: exit statuses, refusals and what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "mos_version.h"
#include "platform/extended.h"
#include "run_program.h"
#include "scratch_folder.h"
#include "test_support/scene_bytes.h"

namespace {

namespace fs = std::filesystem;

const std::string MOSVIEW = MOS_BIN_DIR "/mosview";

// GoogleTest builds a fresh fixture for each test, so files written by one test are not seen by
// another. The member dir refers into scratch and has to be declared after it, because members are
// initialised in the order of their declaration.
struct StartupTest : ::testing::Test {
    ScratchFolder scratch{"mosview_test"};
    const fs::path& dir = scratch.path;
    // Puts the bytes under the name in the scratch folder and returns the full path. The stream is
    // a temporary, closed at the end of its statement, so a viewer started afterwards finds the
    // file complete. A second write to the same name replaces the first, which the loops below
    // rely on when they reuse a name.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Runs the viewer on the scene and returns the cell file it wrote. The extra options go in
    // before the scene, which stays the last argument. The output file is the same from call to
    // call, but its bytes are read before returning, so two results can be compared safely.
    std::vector<uint8_t> dump(const std::string& scene, std::vector<std::string> extra = {}) {
        std::string out = (dir / "cells").string();
        std::vector<std::string> args = {"--dump-cells", out};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(scene);
        ProgramRun run = run_program(MOSVIEW, args);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
        // returns a vector cannot do.
        EXPECT_EQ(run.status, 0) << run.err;
        std::string cells = read_file(out);
        return std::vector<uint8_t>(cells.begin(), cells.end());
    }
};

TEST_F(StartupTest, FailedOpenEndsWithTheDosCode) {
    std::string plain = write("plain", sphere_scene());
    fs::create_directories(dir / "sub");
    struct Case {
        std::string name;
        int status;
        const char* words;
    } cases[] = {
        {"", 2, "file not found"},
        {(dir / "missing.mos").string(), 2, "file not found"},
        {(dir / "nowhere" / "x.mos").string(), 3, "path not found"},
        {plain + "/x.mos", 3, "path not found"},
        {(dir / "sub").string(), 5, "is a folder"},
        {(dir / "with blank").string() + " x", 2, "file not found"},
    };
    for (const Case& c : cases) {
        // The "--" ends the options, so the name after it is taken as the scene, even when it is
        // empty.
        ProgramRun run = run_program(MOSVIEW, {"--dump-cells", (dir / "out").string(), "--", c.name});
        EXPECT_EQ(run.status, c.status) << "name '" << c.name << "'";
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // The scene has to be opened before the output file is made, or a failed run would leave
        // an empty one here.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

TEST_F(StartupTest, UnreadableFileIsAccessDenied) {
    // Root reads every file, so root runs the viewer as the user nobody, in
    // a folder that user can reach.
    std::optional<RunAs> as;
    if (geteuid() == 0) {
        as = RunAs{65534, 65534};
        // Execute permission alone lets the other user pass through the folder to a name it is
        // given, without listing or writing there.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
    }
    std::string path = write("locked", sphere_scene());
    fs::permissions(path, fs::perms::none);
    ProgramRun run = run_program(MOSVIEW, {"--dump-cells", (dir / "out").string(), path}, "/dev/null", as);
    // RUN_AS_REFUSED stands for a user change that was not permitted, and 127 for a program that
    // could not be started. Neither says anything about the viewer's answer to the locked file, so
    // the test is skipped, not failed.
    if (as && (run.status == RUN_AS_REFUSED || run.status == 127))
        GTEST_SKIP() << "root reads every file, and the user nobody cannot be had or cannot start " << MOSVIEW;
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out"));
    if (as) {
        // The same user reads a file that others may read: the refusal is the file's.
        std::string readable = write("readable", sphere_scene());
        fs::permissions(readable, fs::perms::owner_all | fs::perms::others_read);
        // --info writes no file, so this run succeeds though the user may not write in the folder.
        EXPECT_EQ(run_program(MOSVIEW, {"--info", readable}, "/dev/null", as).status, 0);
    }
}

TEST_F(StartupTest, MalformedProgramIsRefusedWithItsOffset) {
    // The header takes 26 bytes, OP_SPHERE 18 (its opcode, a radius and three coordinates) and the
    // OP_PUSH that sphere() puts after it 2, so the bad opcode lies at 26 + 18 + 2 = 46.
    std::string path = write("bad", SceneBytes().sphere(1, {0, 0, 0}).op(7).bytes);
    ProgramRun run = run_program(MOSVIEW, {"--dump-cells", (dir / "out").string(), path});
    EXPECT_EQ(run.status, 11);
    EXPECT_EQ(run.err, "mosview: " + path + ": offset 46: 0x0007 is not an opcode\n");
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(StartupTest, CommandLineMistakes) {
    std::string scene = write("s", sphere_scene());
    for (std::vector<std::string> args : {
             // The first element spells out its type because the loop deduces the list's type from
             // it; the bare braces after it have no type of their own.
             std::vector<std::string>{"--bogus", scene},
             {"--dump-cells"},
             {"--scale", "0", "--png", "x", scene},
             {"--threads", "many", "--png", "x", scene},
             {"--png", "x", scene, scene},
         }) {
        ProgramRun run = run_program(MOSVIEW, args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_NE(run.err.find("Usage: mosview"), std::string::npos) << run.err;
    }
    // No scene named: the usage, and the status of a name not found.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"--png", "x"}, {"--info"}}) {
        ProgramRun none = run_program(MOSVIEW, args);
        EXPECT_EQ(none.status, 2);
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the usage line.
        EXPECT_EQ(none.err.rfind("Usage: mosview [options] SCENE\n", 0), 0u) << none.err;
    }
    ProgramRun help = run_program(MOSVIEW, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--dump-cells"), std::string::npos);
    // The version is the project's, and names the arithmetic the pictures are computed in.
    ProgramRun version = run_program(MOSVIEW, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("mosview ") + MOS_VERSION + " (" + EXTENDED_ARITHMETIC + " extended arithmetic)\n");
}

// Every option the help lists is in the manual page (and offered by each
// shell's completion: tests/completion).
TEST_F(StartupTest, ManualKnowsEveryOption) {
    std::string manual = read_file(MOS_SOURCE_DIR "/docs/man/mosview.1");
    ASSERT_FALSE(manual.empty());
    std::string help = run_program(MOSVIEW, {"--help"}).out;
    int options = 0;
    // An option is recognised in the help by two blanks before its dashes. The name starts at at +
    // 2 and runs to the next blank or line end: from "  --png FILE" it is "--png".
    for (size_t at = help.find("  --"); at != std::string::npos; at = help.find("  --", at + 1)) {
        std::string name = help.substr(at + 2, help.find_first_of(" \n", at + 2) - at - 2);
        std::string in_roff;
        // In roff source a literal minus is written as a backslash and a dash, so "--dump-cells"
        // has to be looked up as "\-\-dump\-cells".
        for (char c : name) in_roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(in_roff), std::string::npos) << name << " is not in mosview.1";
        ++options;
    }
    // Without a lower bound, a help text laid out differently would yield no names and the test
    // would pass having compared nothing.
    EXPECT_GE(options, 8);
}

TEST_F(StartupTest, SphereFileHitsInTheMiddleAndMissesAtTheCorners) {
    std::vector<uint8_t> cells = dump(write("w.mos", sphere_scene()));
    ASSERT_EQ(cells.size(), 16000u);
    for (size_t i = 0; i < cells.size(); i += 2) ASSERT_EQ(cells[i], 0xDE);
    // A row is 80 cells of two bytes, 160 in all, and 100 rows make the 16000. The attribute is
    // the second byte of a cell and holds two neighbouring pixels, one in each hex digit: 0x22 is
    // material 2 twice.
    auto attribute = [&](int row, int column) { return cells[static_cast<size_t>(row * 160 + column * 2 + 1)]; };
    EXPECT_EQ(attribute(50, 40), 0x22);  // pixels 80 and 81 of row 50 hit the sphere
    EXPECT_EQ(attribute(0, 0), 0x11);    // a corner misses: background 1
    EXPECT_EQ(attribute(99, 79), 0x11);
}

TEST_F(StartupTest, ShortFilesArePaddedWithZeros) {
    // Header only: OP_END alone, every pixel the default material 4. An
    // empty file too: its camera direction is zero and the rays NaN, but
    // the first run at the camera already hits.
    for (const auto& bytes : {SceneBytes().bytes, std::vector<uint8_t>{}, std::vector<uint8_t>{0x01}}) {
        std::vector<uint8_t> cells = dump(write("short", bytes));
        ASSERT_EQ(cells.size(), 16000u);
        // 0x44 is material 4 in both pixels of the cell. ASSERT stops at the first wrong cell,
        // where EXPECT could report 8000 of them.
        for (size_t i = 1; i < cells.size(); i += 2) ASSERT_EQ(cells[i], 0x44) << "cell " << i / 2;
    }
}

TEST_F(StartupTest, FilesEndingBeforeTheirOpEndAreDrawnWithANote) {
    std::vector<uint8_t> sphere = sphere_scene();
    // Takes a copy and returns it without its last count bytes. The count must not exceed the
    // size, since the subtraction is unsigned.
    auto cut = [](std::vector<uint8_t> bytes, size_t count) {
        bytes.resize(bytes.size() - count);
        return bytes;
    };
    // An OP_MODULUS without its OP_MODULUS_END. The header's 26 bytes, 2 for OP_MODULUS, 18 for
    // OP_SPHERE and 2 for its OP_PUSH end the file at 48, and the zero bytes read from there on
    // are the OP_END the note speaks of.
    std::vector<uint8_t> moduli = SceneBytes(0x0100, {0.2f, 0.1f, 3}).op(OP_MODULUS).sphere(0.3f, {0, 0, 0}).bytes;
    // The offsets in the notes come from the layout. The sphere scene is 54 bytes with OP_END at
    // 52. Cut by 3, it ends at 51, halfway through the OP_MATERIAL_END at 50; the zero padding
    // supplies that instruction's second byte, so the program still reaches 52. The 64 zero bytes
    // get no note because their OP_END, at offset 26, is in the file.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* note;  // after "mosview: PATH: ", or null for none
    } cases[] = {
        {"empty", {}, "the file ends after 0 bytes, inside its 26-byte header"},
        {"10 bytes", std::vector<uint8_t>(10, 0x01), "the file ends after 10 bytes, inside its 26-byte header"},
        {"header only", SceneBytes().bytes, "the file ends after 26 bytes, before its OP_END at offset 26"},
        {"half an OP_END", cut(SceneBytes().end().bytes, 1),
         "the file ends after 27 bytes, inside its OP_END at offset 26"},
        {"cut 3 bytes short", cut(sphere, 3), "the file ends after 51 bytes, before its OP_END at offset 52"},
        {"cut inside OP_END", cut(sphere, 1), "the file ends after 53 bytes, inside its OP_END at offset 52"},
        {"a modulus never closed", moduli, "the file ends after 48 bytes, before its OP_END at offset 48"},
        {"64 zero bytes", std::vector<uint8_t>(64, 0), nullptr},
        {"whole", sphere, nullptr},
    };
    for (const Case& c : cases) {
        std::string path = write("short", c.bytes);
        ProgramRun run = run_program(MOSVIEW, {"--dump-cells", (dir / "cells").string(), path});
        EXPECT_EQ(run.status, 0) << c.what;
        std::string note = c.note ? path + ": " + c.note + "; the rest was read as zero bytes\n" : "";
        EXPECT_EQ(run.err, c.note ? "mosview: " + note : "") << c.what;
        // --info says the same, in its listing.
        ProgramRun info = run_program(MOSVIEW, {"--info", path});
        EXPECT_EQ(info.status, 0) << c.what;
        // Works both ways: where a note is due, the listing must hold the whole sentence, and
        // where none is due, not even the fragment common to these notes may appear.
        EXPECT_EQ(info.out.find(c.note ? note : "the rest was read") != std::string::npos, c.note != nullptr)
            << info.out;
        // The same picture as from the file with its zero bytes written out.
        std::vector<uint8_t> padded = c.bytes;
        // resize fills with zeros up to the size of the viewer's buffer, which gives the file that
        // the shortened one should be equivalent to.
        padded.resize(FILE_BUFFER_SIZE);
        std::vector<uint8_t> short_cells = dump(path);
        EXPECT_EQ(short_cells, dump(write("padded", padded))) << c.what;
    }
}

TEST_F(StartupTest, PicturesGoToStandardOutputAndThroughLinks) {
    std::string scene = write("s", sphere_scene());
    for (const char* option : {"--png", "--dump-cells"}) {
        std::string file = (dir / "picture").string();
        // The picture written under a plain name is the reference that the other ways of writing
        // it are compared with.
        ASSERT_EQ(run_program(MOSVIEW, {option, file, scene}).status, 0);
        std::ifstream in(file, std::ios::binary);
        std::string expected(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(expected.empty());

        ProgramRun dash = run_program(MOSVIEW, {option, "-", scene});
        EXPECT_EQ(dash.status, 0) << dash.err;
        EXPECT_EQ(dash.out, expected) << option << " -";

        // /dev/stdout on a pipe, and a link of our own to standard output
        // on a file: written through, the links kept.
        FILE* pipe = popen((shell_program(MOSVIEW) + " " + option + " /dev/stdout " + scene).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string piped;
        char buffer[4096];
        // fread returns 0 once the viewer has closed its end. Reading up to there before pclose
        // matters, because a viewer blocked on a full pipe would not exit and pclose would wait
        // for it.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) piped.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(piped, expected) << option << " /dev/stdout";
        EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
        fs::path own = dir / "own-stdout";
        // The link from the round before has to go first, since create_symlink fails on a name
        // that exists.
        fs::remove(own);
        // /proc/self is resolved by whichever process opens it, so the link leads to the viewer's
        // own standard output, not the test's.
        fs::create_symlink("/proc/self/fd/1", own);
        ProgramRun linked = run_program(MOSVIEW, {option, own.string(), scene});
        EXPECT_EQ(linked.status, 0) << linked.err;
        EXPECT_EQ(linked.out, expected) << option << " through a link to standard output";
        EXPECT_TRUE(fs::is_symlink(own));

        fs::path link = dir / "link";
        fs::remove(link);
        // A relative target is looked up from the link's folder, so the picture belongs in dir /
        // "picture.target". In the first round the link dangles and the target must be created; in
        // the second it holds the PNG, which the cells must replace entirely. Putting a new file
        // under the link's own name would fail the is_symlink check below.
        fs::create_symlink("picture.target", link);
        ASSERT_EQ(run_program(MOSVIEW, {option, link.string(), scene}).status, 0);
        EXPECT_TRUE(fs::is_symlink(link));
        std::ifstream target(dir / "picture.target", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), expected);
    }
}

// A name that would set the terminal's title reaches no terminal as it is:
// every message and --info's header show it escaped.
TEST_F(StartupTest, NamesAreShownEscaped) {
    // The pair is a name and its expected form on screen: the escape byte becomes \e and the bell
    // \x07, while the printable characters stay as they are.
    const std::string hostile = "t\x1b]0;pwned\a", shown = "t\\e]0;pwned\\x07";
    std::string bad = write(hostile + ".mos", SceneBytes().sphere(1, {0, 0, 0}).op(7).bytes);
    std::vector<uint8_t> sphere = sphere_scene();
    // Dropping the last two bytes removes OP_END, so the viewer draws the file but prints a note
    // that has the path in it.
    std::string cut = write(hostile + ".cut", std::vector<uint8_t>(sphere.begin(), sphere.end() - 2));
    std::string text = "\"Sphere\" 1 (0,0,0)";
    std::string described = write(hostile + ".scene", std::vector<uint8_t>(text.begin(), text.end()));
    std::string cells = (dir / "cells").string();
    // The name reaches the messages by different routes: a refusal, the note on a short file, the
    // hint for a scene description, a failed open, a failed output, the header of --info and a
    // mistaken command line.
    for (std::vector<std::string> args : {
             std::vector<std::string>{"--dump-cells", cells, bad},
             {"--dump-cells", cells, cut},
             {"--dump-cells", cells, described},
             {"--dump-cells", cells, (dir / (hostile + ".missing")).string()},
             {"--dump-cells", (dir / hostile / "out").string(), cut},
             {"--info", cut},
             {"--bogus" + hostile, cut},
             {"--png", "a" + hostile, "--png", "b", cut},
         }) {
        ProgramRun run = run_program(MOSVIEW, args);
        std::string said = run.out + run.err;
        // find_first_of looks for either byte, so one raw escape or one raw bell anywhere in the
        // output fails the case. The next check makes sure the name was printed at all.
        EXPECT_EQ(said.find_first_of("\x1b\a"), std::string::npos) << args[0] << ": " << said;
        EXPECT_NE(said.find(shown), std::string::npos) << args[0] << ": " << said;
    }
}

TEST_F(StartupTest, ThreadCountDoesNotChangeTheCells) {
    // The field has a modulus, two materials and a union, so a pixel's result depends on state
    // kept while the program runs. State shared between threads could show up as differing cells.
    SceneBytes scene(0x0F05, {0.3f, 0.2f, 2.5f}, {-0.1f, -0.05f, -1});
    scene.op(OP_MODULUS).material(3).sphere(0.3f, {0, 0, 0}).op(OP_MATERIAL_END);
    scene.material(14).cube({0.2f, 0.1f, 0.4f}, {0.1f, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION).op(OP_MODULUS_END);
    std::string path = write("field", scene.end().bytes);
    std::vector<uint8_t> one = dump(path, {"--threads", "1"});
    // 7 divides neither the 100 rows nor the 80 columns, so the cells have to agree even where the
    // work cannot be shared out evenly.
    EXPECT_EQ(dump(path, {"--threads", "7"}), one);
    EXPECT_EQ(dump(path), one);
}

TEST_F(StartupTest, OutputFailuresAreReportedAndLeaveNothingBehind) {
    std::string scene = write("s", sphere_scene());
    for (const char* option : {"--png", "--dump-cells"}) {
        // On Linux /dev/full can be opened but fails writes as a full disk would, so this reaches
        // the error on writing and not the one on opening.
        ProgramRun full = run_program(MOSVIEW, {option, "/dev/full", scene});
        EXPECT_EQ(full.status, 29) << option;
        EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
        std::string vanished = (dir / "gone" / "out").string();
        ProgramRun gone = run_program(MOSVIEW, {option, vanished, scene});
        EXPECT_EQ(gone.status, 29);
        // A missing folder is an error to report; the viewer must not create it.
        EXPECT_FALSE(fs::exists(dir / "gone"));
    }
    // A file written whole replaces the old one under its name only.
    std::string target = write("old.png", {1, 2, 3});
    EXPECT_EQ(run_program(MOSVIEW, {"--png", target, scene}).status, 0);
    // More than 100 bytes shows that the three old ones were replaced.
    EXPECT_GT(fs::file_size(target), 100u);
    // Only the scene and the finished picture may be left; a temporary file from any of the runs
    // above would show up here.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path().filename() == "s" || entry.path().filename() == "old.png") << entry.path();
}

TEST_F(StartupTest, PngHasThePaletteAndSize) {
    std::string scene = write("s", sphere_scene());
    std::string png = (dir / "p.png").string();
    ASSERT_EQ(run_program(MOSVIEW, {"--png", png, "--aspect", scene}).status, 0);
    std::ifstream in(png, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // be32(20) reads bytes 20 to 23, so the file must be at least that long before the lambda is
    // used.
    ASSERT_GT(bytes.size(), 24u);
    // PNG stores its numbers with the high byte first. The signature takes 8 bytes and the first
    // chunk's length and type 8 more, so the width is at 16 and the height at 20. With --aspect
    // the 160 by 100 pixels become 800 by 600, 5 across and 6 down for each.
    auto be32 = [&](size_t at) { return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]; };
    EXPECT_EQ(be32(16), 800);
    EXPECT_EQ(be32(20), 600);
    // The palette chunk holds the 16 colours, brown at index 6.
    std::string text(bytes.begin(), bytes.end());
    size_t plte = text.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    // The colours follow the four letters of the chunk's type, three bytes each, so index 6 starts
    // 6 * 3 = 18 bytes in: red 0xAA, green 0x55, blue 0.
    EXPECT_EQ(bytes[plte + 4 + 18], 0xAA);
    EXPECT_EQ(bytes[plte + 4 + 19], 0x55);
    EXPECT_EQ(bytes[plte + 4 + 20], 0x00);
}

} // namespace

namespace {

// A window system that does not answer: one line and a failing status, not
// a wait for keys from a window nobody sees.
TEST_F(StartupTest, WindowWithoutAWindowSystemFailsAtOnce) {
    std::string scene = write("s", sphere_scene());
    const char* saved = std::getenv("DISPLAY");
    // Copied before setenv, which may invalidate the string that getenv returned. After that,
    // saved is only tested for null, to tell an unset variable from an empty one when it is put
    // back.
    std::string restore = saved ? saved : "";
    setenv("DISPLAY", ":93", 1);
    // The leak checker of a sanitized build would count what the system's
    // libraries keep after a failed start (D-Bus's connection).
    ProgramRun run = run_program("/usr/bin/env", {"ASAN_OPTIONS=detect_leaks=0", "/usr/bin/timeout", "20", MOSVIEW,
                                                  "--display", "window", scene});
    if (saved) setenv("DISPLAY", restore.c_str(), 1);
    else unsetenv("DISPLAY");
    EXPECT_NE(run.status, 124) << "still waiting after 20 s";
    // No display: as on the command line. One line of ours, no library's.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("mosview: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
#if MOS_HAVE_SDL
    EXPECT_NE(run.err.find("DISPLAY=:93"), std::string::npos) << run.err;
#endif
}

} // namespace

namespace {

TEST_F(StartupTest, InfoListsTheHeaderAndTheProgram) {
    std::string path = write("w.mos", sphere_scene());
    ProgramRun run = run_program(MOSVIEW, {"--info", path});
    EXPECT_EQ(run.status, 0) << run.err;
    // The offsets add up from the header: 26, then 4 bytes for OP_MATERIAL gives 30, 18 for
    // OP_SPHERE gives 48, and 2 for each of the rest ends at 54, the size in the first line. The
    // two counts are those after the instruction: OP_PUSH shows the one value it has just put on
    // the stack.
    EXPECT_EQ(run.out, path + ": 54 bytes\n"
                              "flags 0x0100: blink off, background colour 1\n"
                              "camera position (0, 0, 3)\n"
                              "camera direction (0, 0, -1)\n"
                              "offset  instruction                                  values points\n"
                              "    26  OP_MATERIAL 2                                     0      1\n"
                              "    30  OP_SPHERE 1 (0, 0, 0)                             0      1\n"
                              "    48  OP_PUSH                                           1      1\n"
                              "    50  OP_MATERIAL_END                                   1      1\n"
                              "    52  OP_END                                            1      1\n"
                              "drawn: the load-time check passes\n"
                              "description: mosdec gives a description that compiles to these very bytes\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(StartupTest, InfoStatusIsTheViewersVerdict) {
    // Header and OP_END take 28 bytes; the 0xFF bytes after them bring the file to one byte more
    // than the viewer reads. They are not run, so the file is drawn, but no description compiles
    // to them, hence the first difference at offset 28.
    std::vector<uint8_t> longer = SceneBytes().end().bytes;
    longer.resize(FILE_BUFFER_SIZE + 1, 0xFF);
    // A compiled file as mossel writes it, but larger than the viewer reads.
    SceneBytes large;
    large.sphere(1, {0, 0, 0});
    // The first sphere ends at 46 and each round adds 22 bytes: 18 for OP_SPHERE, 2 for its
    // OP_PUSH and 2 for OP_UNION. After 184 rounds the next OP_SPHERE is at 46 + 184 * 22 = 4094,
    // with its opcode in the last two bytes read and its operands beyond them. The union in each
    // round keeps the value stack from growing past two.
    for (int i = 0; i < 210; ++i) large.sphere(1, {float(i), 0, 0}).op(OP_UNION);
    struct Case {
        std::string path;
        int status;
        const char* verdict;      // the line before the last of standard output
        const char* description;  // the last line, after "description: "
    } cases[] = {
        {write("bad", SceneBytes().sphere(1, {0, 0, 0}).op(7).bytes), 11, "refused: offset 46: 0x0007 is not an opcode",
         "no description compiles to these very bytes; mosdec gives the nearest, with 1 difference, the first at "
         "offset 46"},
        {write("union", SceneBytes().sphere(1, {0, 0, 0}).op(OP_UNION).end().bytes), 11,
         "refused: offset 46: OP_UNION needs two entries on the value stack",
         "no description compiles to these very bytes; mosdec gives the nearest, with 1 difference, the first at "
         "offset 46"},
        {write("order", SceneBytes().sphere(1, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes), 0,
         "drawn: the load-time check passes (an OP_MATERIAL_END closes no OP_MATERIAL, so rays are drawn in order)",
         "no description compiles to these very bytes; mosdec gives the nearest, with 1 difference, the first at "
         "offset 46"},
        // What the viewer never reads is not listed.
        {write("long", longer), 0, "drawn: the load-time check passes",
         "no description compiles to these very bytes; mosdec gives the nearest, with 1 difference, the first at "
         "offset 28"},
        {write("empty", {}), 0, "drawn: the load-time check passes",
         "no description compiles to these very bytes; mosdec gives the nearest, with 1 difference, the first at "
         "offset 0"},
        {write("large", large.end().bytes), 11, "refused: offset 4094: the operands of OP_SPHERE run past the first "
         "4096 bytes", "mosdec gives a description that compiles to these very bytes"},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_program(MOSVIEW, {"--info", c.path});
        EXPECT_EQ(run.status, c.status) << c.path;
        // Keeps size() - 2 below from wrapping round on an empty listing.
        ASSERT_GT(run.out.size(), 1u) << c.path;
        // The search starts before the final line break, so last is the break that ends the
        // verdict and before the one ahead of it. In "a\nb\nc\n" they are 3 and 1, which gives
        // "b\n" as the verdict and "c\n" as the description.
        size_t last = run.out.rfind('\n', run.out.size() - 2);
        size_t before = run.out.rfind('\n', last - 1);
        EXPECT_EQ(run.out.substr(before + 1, last - before), std::string(c.verdict) + "\n") << c.path;
        EXPECT_EQ(run.out.substr(last + 1), "description: " + std::string(c.description) + "\n") << c.path;
    }
    // Index 3 is the "long" case, so the order of the table matters here and for cases[0] below.
    EXPECT_NE(run_program(MOSVIEW, {"--info", cases[3].path}).out.find("more than 4096 bytes"), std::string::npos);

    ProgramRun missing = run_program(MOSVIEW, {"--info", (dir / "missing").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("file not found"), std::string::npos);
    // The same file gives status 11 when its listing can be written, so 29 shows that a failed
    // write outranks the verdict.
    EXPECT_EQ(run_program("/bin/sh", {"-c", shell_program(MOSVIEW) + " --info " + cases[0].path + " > /dev/full"}).status, 29);
    EXPECT_EQ(run_program(MOSVIEW, {"--info", "--png", "x.png", cases[0].path}).status, 1);
}

// One line an instruction, from the first at offset 26 to OP_END in the
// file's last two bytes, each where the one before it ends.
TEST_F(StartupTest, InfoListsEveryExampleInstructionByInstruction) {
    int examples = 0;
    for (const auto& entry : fs::directory_iterator(MOS_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".scene") continue;
        ++examples;
        std::string compiled = (dir / entry.path().stem()).string() + ".mos";
        ASSERT_EQ(run_program(MOS_BIN_DIR "/mossel", {entry.path().string(), compiled}).status, 0);
        ProgramRun run = run_program(MOSVIEW, {"--info", compiled});
        EXPECT_EQ(run.status, 0) << compiled;
        // Holds the offset at which the next instruction must be listed. It starts behind the
        // header and grows by each instruction's size, so a skipped, repeated or wrongly sized one
        // breaks the next comparison.
        size_t expected_at = HEADER_SIZE;
        std::string last_name;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            // An instruction's line has its offset in the first six columns, two blanks, and the
            // name from column 8. The length is tested first because compare throws when its
            // position lies past the end of the string.
            if (line.size() < 12 || line.compare(8, 3, "OP_") != 0) continue;
            EXPECT_EQ(std::stoul(line.substr(0, 6)), expected_at) << line;
            last_name = line.substr(8, line.find(' ', 8) - 8);
            const OpcodeInfo* op = nullptr;
            for (const OpcodeInfo& info : OPCODE_TABLE)
                if (last_name == info.name) op = &info;
            // Fatal, because op is dereferenced just below.
            ASSERT_NE(op, nullptr) << line;
            expected_at += op->size;
        }
        EXPECT_EQ(last_name, "OP_END") << run.out;
        EXPECT_EQ(expected_at, fs::file_size(compiled)) << run.out;
    }
    EXPECT_GE(examples, 4);
}

// A scene description is not a compiled file: refused (or, when short
// enough to pass the check, drawn) as it always was, with a hint.
TEST_F(StartupTest, SceneDescriptionGetsAHint) {
    // What decides the status is whether the text reaches offset 26, where the program starts. The
    // first one does, and its closing bracket and line break there are read as an opcode. The
    // second is 18 bytes, all inside the header, so the program is zero padding, an OP_END at
    // once, and is drawn.
    struct Case {
        std::string text;
        int status;
    } cases[] = {
        {"\"Camera Position\" (0, 0, 3)\n\"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }\n", 11},
        {"\"Sphere\" 1 (0,0,0)", 0},
    };
    for (const Case& c : cases) {
        std::string path = write("s.scene", std::vector<uint8_t>(c.text.begin(), c.text.end()));
        ProgramRun run = run_program(MOSVIEW, {"--dump-cells", (dir / "cells").string(), path});
        EXPECT_EQ(run.status, c.status) << run.err;
        // Searched for and not compared whole, since the refusal or the note on a short file is
        // printed as well.
        EXPECT_NE(run.err.find("mosview: " + path + " starts as a scene description does, not as a compiled file: "
                               "compile it with mossel first, or show it with mosview --watch\n"),
                  std::string::npos)
            << run.err;
    }
    ProgramRun compiled = run_program(MOSVIEW, {"--dump-cells", (dir / "cells").string(), write("w", sphere_scene())});
    EXPECT_EQ(compiled.err, "");
}

} // namespace
