// Where the book is shown: the reader's options, the display named and the
// window front ends that loaded, as one table; what the program takes; and
// whether the run keeps the shader cache.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "startup/front_end_choice.h"
#include "startup/program_options.h"
#include "startup/shader_cache_choice.h"

namespace onebook::startup {
namespace {

TEST(ProgramOptions, OptionsCountAnywhereAndTheFirstOtherWordIsArgumentOne) {
  // Options are recognised on either side of the page name and never become argument 1. An empty
  // word does count as argument 1, so in the row with "" and "second" the second word must not
  // move up. The unknown --display=:1 is taken as a page name rather than refused, and a further
  // plain word such as "extra" is passed over.
  struct Case {
    std::vector<std::string> arguments;
    bool help, browser, serve;
    std::string argument1;
  } cases[] = {
      {{}, false, false, false, ""},
      {{"chapter.htm"}, false, false, false, "chapter.htm"},
      {{"--browser"}, false, true, false, ""},
      {{"--serve", "chapter.htm"}, false, false, true, "chapter.htm"},
      {{"chapter.htm", "--serve"}, false, false, true, "chapter.htm"},
      {{"--help"}, true, false, false, ""},
      {{"chapter.htm", "--help"}, true, false, false, "chapter.htm"},
      // The self-replacement start and its clean-up keep their argument 1.
      {{"deltemp"}, false, false, false, "deltemp"},
      {{"/home/reader/book", "extra"}, false, false, false, "/home/reader/book"},
      // An empty argument 1 stays argument 1, as it always was.
      {{"", "second"}, false, false, false, ""},
      // Only the three options are options: any other word is a page name.
      {{"--display=:1"}, false, false, false, "--display=:1"},
  };
  for (const Case& c : cases) {
    ProgramOptions options = ParseProgramOptions(c.arguments);
    // Calling front() on an empty vector is undefined, so the row without arguments gets a label
    // of its own.
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(options.help, c.help) << shown;
    EXPECT_EQ(options.browser, c.browser) << shown;
    EXPECT_EQ(options.serve, c.serve) << shown;
    EXPECT_EQ(options.argument1, c.argument1) << shown;
  }
}

TEST(ProgramOptions, HelpNamesTheProgramAndEveryOption) {
  std::string help = ProgramHelp("manual");
  // With position 0, rfind can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(help.rfind("Usage: manual ", 0), 0u) << help;
  for (const char* option : {"--browser", "--serve", "--help", "PAGE"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(FrontEndChoice, FollowsOptionsDisplayAndWhatLoaded) {
  // A front end is set only for the window path; the other paths carry nullopt.
  const StartChoice gtk3{StartPath::kWindow, FrontEnd::kGtk3};
  const StartChoice gtk4{StartPath::kWindow, FrontEnd::kGtk4};
  const StartChoice browser{StartPath::kBrowser, std::nullopt};
  const StartChoice serve{StartPath::kServe, std::nullopt};
  const StartChoice no_display{StartPath::kNoDisplay, std::nullopt};
  // Whether a window is wanted follows from the options and the display alone, while the choice
  // also depends on what loaded. The two part in the row where nothing loads: a window is wanted,
  // yet the browser is chosen. The precedence is serve, browser, then a window if there is a
  // display, with GTK 3 before GTK 4; the row with both options and a display therefore gives
  // serve.
  struct Case {
    const char* name;
    bool browser_option, serve_option, display, gtk3_loaded, gtk4_loaded;
    bool wants_window;
    StartChoice choice;
  } cases[] = {
      {"both load: GTK 3 first", false, false, true, true, true, true, gtk3},
      {"only GTK 3", false, false, true, true, false, true, gtk3},
      {"only GTK 4", false, false, true, false, true, true, gtk4},
      {"none loads: the browser", false, false, true, false, false, true, browser},
      {"--browser passes over a window", true, false, true, true, true, false, browser},
      {"--browser without a display ($BROWSER may be a terminal's)", true, false, false, false, false, false,
       browser},
      {"--serve with a display", false, true, true, true, true, false, serve},
      {"--serve without a display", false, true, false, false, false, false, serve},
      {"--serve wins over --browser", true, true, true, false, false, false, serve},
      {"no display, nothing asked", false, false, false, false, false, false, no_display},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    options.browser = c.browser_option;
    options.serve = c.serve_option;
    EXPECT_EQ(WantsWindow(options, c.display), c.wants_window) << c.name;
    // Filled by position, GTK 3 and then GTK 4; swapping the two flags would still compile.
    LoadedFrontEnds loaded{c.gtk3_loaded, c.gtk4_loaded};
    EXPECT_EQ(ChooseStart(options, c.display, loaded), c.choice) << c.name;
  }
}

TEST(FrontEndChoice, DisplayIsNamedByEitherVariableWhenNotEmpty) {
  // Null stands for an unset variable, as getenv reports it, and an empty value counts the same.
  // The X11 value comes first and the Wayland one second.
  EXPECT_FALSE(DisplayNamed(nullptr, nullptr));
  EXPECT_FALSE(DisplayNamed("", ""));
  EXPECT_TRUE(DisplayNamed(":0", nullptr));
  EXPECT_TRUE(DisplayNamed("", "wayland-0"));
}

TEST(FrontEndChoice, NoDisplayMessageNamesTheVariableAndServe) {
  // An empty value gives the same text as an unset one. With both set, the X11 display is named
  // first and the Wayland one after "nor", so ":1" and "nowhere" appear in one sentence.
  struct Case {
    const char* x11;
    const char* wayland;
    const char* start;
  } cases[] = {
      {nullptr, nullptr, "no display to show the book on: DISPLAY (or WAYLAND_DISPLAY) is not set"},
      {"", "", "no display to show the book on: DISPLAY (or WAYLAND_DISPLAY) is not set"},
      {":4711", nullptr, "cannot open the display \":4711\" that DISPLAY names"},
      {nullptr, "nowhere", "cannot open the Wayland display \"nowhere\" that WAYLAND_DISPLAY names"},
      {":1", "nowhere", "cannot open the display \":1\" that DISPLAY names, nor \"nowhere\" that WAYLAND_DISPLAY names"},
  };
  for (const Case& c : cases) {
    std::string message = NoDisplayMessage(c.x11, c.wayland);
    // Only the beginning is fixed here; the mention of --serve may stand anywhere, but is required
    // whichever variable is at fault.
    EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
    EXPECT_NE(message.find("--serve"), std::string::npos) << message;
  }
}

// Mesa's shader cache: used where the user has it, in any of its formats,
// or has set it up themselves; switched off where the run would make it.
TEST(ShaderCacheChoice, OffOnlyWhereTheRunWouldMakeTheCache) {
  // The set folders holds the paths that exist as folders. Off is expected when no Mesa setting
  // has a non-empty value and no Mesa cache lies directly in cache_folder: /d/mesa_shader_cache
  // does not help a run whose folder is /c. A setting counts by being there, not by what it says,
  // so MESA_SHADER_CACHE_DISABLE set to false also leaves the matter to the user.
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::string cache_folder;
    std::set<std::string> folders;
    bool off;
  } cases[] = {
      {"no cache folder at all", {}, "", {}, true},
      {"a cache folder without Mesa's", {}, "/home/r/.cache", {"/home/r/.cache"}, true},
      {"Mesa's one file per shader", {}, "/home/r/.cache", {"/home/r/.cache/mesa_shader_cache"}, false},
      {"Mesa's database", {}, "/c", {"/c/mesa_shader_cache_db"}, false},
      {"Mesa's single file", {}, "/c", {"/c/mesa_shader_cache_sf"}, false},
      {"a cache of another user's folder", {}, "/c", {"/d/mesa_shader_cache"}, true},
      {"the user's switch, off", {{"MESA_SHADER_CACHE_DISABLE", "true"}}, "/c", {}, false},
      {"the user's switch, on", {{"MESA_SHADER_CACHE_DISABLE", "false"}}, "", {}, false},
      {"the switch's older name", {{"MESA_GLSL_CACHE_DISABLE", "1"}}, "/c", {}, false},
      {"the user's folder", {{"MESA_SHADER_CACHE_DIR", "/var/shaders"}}, "/c", {}, false},
      {"the folder's older name", {{"MESA_GLSL_CACHE_DIR", "/var/shaders"}}, "/c", {}, false},
      {"an empty setting counts as none", {{"MESA_SHADER_CACHE_DIR", ""}}, "/c", {}, true},
  };
  for (const Case& c : cases) {
    // Answers as getenv does, with null for a name that is not set. The pointer stays valid during
    // the call because it points into the row's own map.
    auto lookup = [&](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    // Answers from the row's set, so the result does not depend on a cache that the machine
    // running the test may have.
    auto is_folder = [&](const std::string& path) { return c.folders.count(path) > 0; };
    EXPECT_EQ(SwitchesShaderCacheOff(lookup, c.cache_folder, is_folder), c.off) << c.what;
  }
}

}  // namespace
}  // namespace onebook::startup
