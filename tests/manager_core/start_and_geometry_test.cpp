// The start choice of the command line, the frame's size rule and the
// iteration count of a repeated upgrade, as tables.
#include <manager_core/frame_geometry.h>
#include <manager_core/iteration_count.h>
#include <manager_core/start_choice.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;

// Checks four sets of pure rules by running tables of inputs through them: the start mode, the
// project path, the frame size and the iteration count. Each row is independent and carries a name
// or its input text into the failure message. A StartCase pairs the switches with every result
// expected of chooseStart; host changes both the title and which switches count, and keepsPath
// tells whether the project path survives the choice.
struct StartCase {
    const char* name;
    StartSwitches switches;
    bool host;
    int mode;
    int admin;
    bool adminTitle;
    bool keepsPath;
    ToolRun tool;
};

// The tables pass 0 and 1 in the order of these parameters, so changing the order would silently
// change the meaning of each row. The project path is set in every case, which lets a row show
// that a tool run drops it.
StartSwitches sw(bool u, bool s, bool i, bool a, bool h, bool r)
{
    StartSwitches x;
    x.upgrade = u;
    x.swupgrade = s;
    x.install = i;
    x.admin = a;
    x.hiddenAdmin = h;
    x.mirror = r;
    x.projectPath = "/w/studio.joxp";
    return x;
}

TEST(StartChoice, FirstSwitchInOrderDecides)
{
    // Rows with several switches fix the precedence: upgrade beats admin, install beats swupgrade
    // and mirror beats admin. For the host, mirror still gives mode 3, while the row with all the
    // other switches set gives a plain start that keeps the path.
    const StartCase cases[] = {
        {"none", sw(0, 0, 0, 0, 0, 0), false, 0, 0, false, true, ToolRun::None},
        {"upgrade", sw(1, 0, 0, 0, 0, 0), false, 1, 0, false, false, ToolRun::FirmwareUpgrade},
        {"upgradeWithAdmin", sw(1, 0, 0, 1, 0, 0), false, 1, 0, false, false, ToolRun::FirmwareUpgrade},
        {"installBeforeSwupgrade", sw(0, 1, 1, 0, 0, 0), false, 4, 0, false, false, ToolRun::None},
        {"swupgrade", sw(0, 1, 0, 0, 0, 0), false, 5, 0, false, false, ToolRun::SoftwareUpgrade},
        {"mirrorBeforeAdmin", sw(0, 0, 0, 1, 0, 1), false, 3, 0, false, true, ToolRun::None},
        {"admin", sw(0, 0, 0, 1, 0, 0), false, 0, 1, true, true, ToolRun::None},
        {"hiddenAdmin", sw(0, 0, 0, 0, 1, 0), false, 0, 2, true, true, ToolRun::None},
        {"hostIgnoresToolsAndAdmin", sw(1, 1, 1, 1, 1, 0), true, 0, 0, false, true, ToolRun::None},
        {"hostMirror", sw(0, 0, 0, 0, 0, 1), true, 3, 0, false, true, ToolRun::None},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StartChoice choice = chooseStart(c.switches, c.host, "19.0.5973");
        EXPECT_EQ(choice.startMode, c.mode);
        EXPECT_EQ(choice.adminLevel, c.admin);
        const std::string base = c.host ? "Lorvenix VexoHost v19.0.5973" : "Lorvenix Vexo System v19.0.5973";
        EXPECT_EQ(choice.title, c.adminTitle ? base + " ADMIN MODE" : base);
        EXPECT_EQ(choice.projectPath, c.keepsPath ? "/w/studio.joxp" : "");
        EXPECT_EQ(choice.toolRun, c.tool);
    }
}

TEST(StartChoice, ProjectPathFromTheManageOptionOrAWorkspaceParameter)
{
    struct Case {
        const char* name;
        bool manage;
        std::string value;
        std::vector<std::string> positionals;
        std::string expected;
    };
    // The option's value wins over a parameter. Without the option, a parameter counts by its
    // extension in either case of letters, so /u is just a parameter that does not fit.
    const Case cases[] = {
        {"optionWins", true, "/a/opt.joxp", {"/b/param.joxp"}, "/a/opt.joxp"},
        {"capitalExtension", false, "", {"/b/Studio.JOXP"}, "/b/Studio.JOXP"},
        {"otherExtensionIgnored", false, "", {"/b/notes.txt"}, ""},
        {"slashSwitchIsAParameter", false, "", {"/u"}, ""},
        {"nothing", false, "", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseProjectPath(c.manage, c.value, c.positionals), c.expected) << c.name;
}

TEST(FrameGeometry, SizeFollowsScreenHeightAndAdminLevel)
{
    struct Case {
        const char* name;
        int admin;
        int screenHeight;
        double scale;
        PixelSize expected;
    };
    // Without admin the height is 950, or the screen height less 20 where 950 does not fit: 930
    // gives 910 and 900 gives 880. With an admin level it is 1010 even on a screen of 900. At
    // scale 2 the limit scales too, so a screen of 2160 gets the full 1900.
    const Case cases[] = {
        {"screen1024", 0, 1024, 1.0, {1130, 950}},
        {"screen1000", 0, 1000, 1.0, {1130, 950}},
        {"screen930Boundary", 0, 930, 1.0, {1130, 910}},
        {"screen900", 0, 900, 1.0, {1130, 880}},
        {"adminOn900NotClamped", 1, 900, 1.0, {1180, 1010}},
        {"hiddenAdmin", 2, 1024, 1.0, {1180, 1010}},
        {"doubleScale", 0, 2160, 2.0, {2260, 1900}},
    };
    for (const Case& c : cases) {
        auto dip = [&](PixelSize s) {
            return PixelSize{static_cast<int>(s.width * c.scale), static_cast<int>(s.height * c.scale)};
        };
        EXPECT_EQ(initialFrameSize(c.admin, c.screenHeight, dip), c.expected) << c.name;
    }
}

TEST(FrameGeometry, ResizesNeverGoBelowTheMinimumAndMinusOneMeansTheMinimum)
{
    const PixelSize minimum{1130, 880};
    EXPECT_EQ(clampToMinimum({-1, -1}, minimum), minimum);
    EXPECT_EQ(clampToMinimum({800, 600}, minimum), minimum);
    EXPECT_EQ(clampToMinimum({1400, 900}, minimum), (PixelSize{1400, 900}));
    // Width and height are judged apart: the -1 takes the minimum width while 1000 is kept.
    EXPECT_EQ(clampToMinimum({-1, 1000}, minimum), (PixelSize{1130, 1000}));
}

TEST(IterationCount, ReadLikeStoiAndAtLeastOne)
{
    struct Case {
        const char* text;
        std::uint32_t count;
        const char* error;
    };
    // Text after the number is ignored, as std::stoi does. Every failure still yields a count of 1
    // beside its error text, so a caller that goes on runs once.
    const Case cases[] = {
        {"3", 3, ""},
        {"  7", 7, ""},
        {"12abc", 12, ""},
        {"abc", 1, "invalid stoi argument"},
        {"", 1, "invalid stoi argument"},
        {"99999999999", 1, "stoi argument out of range"},
        {"0", 1, "iteration count below 1"},
        {"-2", 1, "iteration count below 1"},
    };
    for (const Case& c : cases) {
        const IterationCount parsed = parseIterationCount(c.text);
        EXPECT_EQ(parsed.count, c.count) << '"' << c.text << '"';
        EXPECT_EQ(parsed.error, c.error) << '"' << c.text << '"';
    }
}

} // namespace
