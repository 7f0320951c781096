// Which display a run without --png gets, and the one line it is told
// when there is none.
#include <gtest/gtest.h>

#include "platform/display/choose_display.h"

namespace {

// The setting's values are, in order: the display asked for by option or null, whether input is a
// terminal, whether output is one, the X display name, the Wayland display name, and whether the
// window display is built in.
struct ChoiceCase {
    const char* what;
    DisplaySetting setting;
    DisplayChoice expected;
};

// With no option, a terminal at both ends wins, then a window if one is built and a window system
// is named. Failing that, the refusal names the one end that is not a terminal, or is NONE when
// neither is. A display asked for by name is not swapped for another: "terminal" with piped input
// is refused even where X is running and a window could open.
TEST(ChooseDisplay, FollowsTheOptionThenTheTerminalThenTheWindowSystem) {
    // An empty DISPLAY counts as unset, so that row ends in NONE although a window is built.
    const ChoiceCase cases[] = {
        {"in a terminal", {nullptr, true, true, ":0", nullptr, true}, DisplayChoice::TERMINAL},
        {"output piped, X running", {nullptr, true, false, ":0", nullptr, true}, DisplayChoice::WINDOW},
        {"no terminal, Wayland", {nullptr, false, false, nullptr, "wayland-0", true}, DisplayChoice::WINDOW},
        {"no terminal, X, no window built", {nullptr, false, false, ":0", nullptr, false}, DisplayChoice::NONE},
        {"no terminal, DISPLAY empty", {nullptr, false, false, "", nullptr, true}, DisplayChoice::NONE},
        {"nothing at all", {nullptr, false, false, nullptr, nullptr, true}, DisplayChoice::NONE},
        {"window asked in a terminal", {"window", true, true, ":0", nullptr, true}, DisplayChoice::WINDOW},
        {"window asked, not built", {"window", true, true, ":0", nullptr, false}, DisplayChoice::WINDOW_NOT_BUILT},
        {"window asked, no X", {"window", true, true, nullptr, nullptr, true}, DisplayChoice::NO_WINDOW_SYSTEM},
        {"output redirected, no window system", {nullptr, true, false, nullptr, nullptr, true},
         DisplayChoice::OUTPUT_NOT_TERMINAL},
        {"input redirected, X, no window built", {nullptr, false, true, ":0", nullptr, false},
         DisplayChoice::INPUT_NOT_TERMINAL},
        {"terminal asked, input piped", {"terminal", false, true, ":0", nullptr, true},
         DisplayChoice::INPUT_NOT_TERMINAL},
        {"terminal asked, output redirected", {"terminal", true, false, ":0", nullptr, true},
         DisplayChoice::OUTPUT_NOT_TERMINAL},
        {"terminal asked, no terminal", {"terminal", false, false, ":0", nullptr, true}, DisplayChoice::NO_TERMINAL},
        {"terminal asked", {"terminal", true, true, nullptr, nullptr, false}, DisplayChoice::TERMINAL},
        {"a name that is no display", {"tty", true, true, nullptr, nullptr, true}, DisplayChoice::UNKNOWN_NAME},
    };
    for (const ChoiceCase& c : cases) EXPECT_EQ(choose_display(&c.setting), c.expected) << c.what;
}

TEST(ChooseDisplay, EveryRefusalHasItsLineAndNoNewline) {
    for (DisplayChoice choice :
         {DisplayChoice::NONE, DisplayChoice::UNKNOWN_NAME, DisplayChoice::NO_TERMINAL,
          DisplayChoice::OUTPUT_NOT_TERMINAL, DisplayChoice::INPUT_NOT_TERMINAL, DisplayChoice::WINDOW_NOT_BUILT,
          DisplayChoice::NO_WINDOW_SYSTEM}) {
        // The line must be known not to be null before a std::string is made from it, which is why
        // the check is an ASSERT and ends the test.
        const char* line = display_choice_problem(choice);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(std::string(line).find('\n'), std::string::npos);
    }
    // The refusal has to point to a way out that needs no display; with output redirected that is
    // the picture written to standard output, "--png -".
    EXPECT_NE(std::string(display_choice_problem(DisplayChoice::NONE)).find("--png"), std::string::npos);
    EXPECT_NE(std::string(display_choice_problem(DisplayChoice::OUTPUT_NOT_TERMINAL)).find("--png -"),
              std::string::npos);
    // Null stands for no problem: these two choices are displays that can be opened.
    EXPECT_EQ(display_choice_problem(DisplayChoice::TERMINAL), nullptr);
    EXPECT_EQ(display_choice_problem(DisplayChoice::WINDOW), nullptr);
}

} // namespace
