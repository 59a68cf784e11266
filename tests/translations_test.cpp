// The game in the player's language: which language each environment gets, every caption in
// every language fitting its fixed control with the game's fonts, and the texts translated.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"
#include "tests/support/harness.h"

namespace {

// Checks how environment variables choose a language, then runs the game's windows once each in
// English, German, French and Spanish. The window tests share a fixture that selects the language
// before game.Start(), because Design fetches the captions through rt::Tr, and selects English
// again afterwards. One test measures captions against their controls, state by state; the other
// compares texts with their English source. Both reach the About window through the host's onModal
// hook.
const std::string Folder = TAVRO_TRANSLATIONS;

TEST(Language, FollowsLanguageAndTheLocaleAsGettextDoes) {
  struct Row {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* language;
  };
  // An empty result means the English source text. LANGUAGE is a list tried from the left:
  // "pt_BR:es:de" gives "es" because Portuguese has no translation here, while "en_GB:de" gives ""
  // because English ends the search before "de" is reached.
  const Row rows[] = {
      {"nothing set", {}, ""},
      {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, "de"},
      {"a region of a language translated as a whole", {{"LANG", "fr_CA.UTF-8"}}, "fr"},
      {"a modifier", {{"LANG", "de_AT.ISO-8859-15@euro"}}, "de"},
      {"LC_MESSAGES over LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "es"},
      {"LC_ALL over both",
       {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}},
       "fr"},
      {"LANGUAGE over the locale, its first translated language",
       {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "pt_BR:es:de"}},
       "es"},
      {"English listed first", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en_GB:de"}}, ""},
      {"the C locale ignores LANGUAGE", {{"LANG", "C"}, {"LANGUAGE", "de"}}, ""},
      {"C.UTF-8 too", {{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}}, ""},
      {"a language not translated", {{"LANG", "ja_JP.UTF-8"}}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(rt::testing::ChosenLanguage(r.environment, Folder), r.language);
  }
}

// Check boxes have to pass as rt::Button here, or the non-empty check below would fail for them. A
// control of another type yields "", which ExpectFits treats as having no access key.
std::string CaptionOf(const rt::Control& c) {
  if (const auto* label = dynamic_cast<const rt::Label*>(&c)) return label->Caption();
  if (const auto* button = dynamic_cast<const rt::Button*>(&c)) return button->Caption();
  return "";
}

// The game's windows in one language, English for the empty one.
class InLanguage : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // A failed assertion leaves SetUp before the game starts, and GoogleTest then skips the test
    // body but still runs TearDown.
    ASSERT_TRUE(rt::testing::UseLanguage(GetParam(), Folder));
    game.Start();
  }
  void TearDown() override { rt::testing::UseLanguage("", Folder); }

  void ExpectFits(const std::vector<const rt::Control*>& controls, const char* state) {
    std::set<char> keys;
    for (const rt::Control* c : controls) {
      const std::string caption = CaptionOf(*c);
      EXPECT_LE(rt::testing::CaptionOverflow(*c), 0)
          << c->Name() << "(" << c->Index() << ") " << state << ": \"" << caption
          << "\" does not fit";
      // The access keys of what shows at once are all different.
      const size_t amp = caption.find('&');
      // In "&Start New Game" the key is 's', in "E&xit" it is 'x'. A caption without '&', or with
      // its first '&' at the very end, has no key to compare.
      if (amp == std::string::npos || amp + 1 >= caption.size()) continue;
      // The cast matters for bytes above 127: a negative char passed to std::tolower is undefined
      // behaviour.
      const char key =
          static_cast<char>(std::tolower(static_cast<unsigned char>(caption[amp + 1])));
      EXPECT_TRUE(keys.insert(key).second) << state << ": access key '" << key << "' twice";
    }
  }

  // Must stay declared before f and about, which are bound to its members and are initialised in
  // declaration order.
  GameFixture game;
  frmPicturePuzzle& f = game.main;
  frmAbout& about = game.about;
};

TEST_P(InLanguage, EveryCaptionFitsItsControlInEveryStateOfBothWindows) {
  ExpectFits({&f.cmdStart, &f.cmdLoadPic, &f.cmdExit, &f.chkDispLoadPic, &f.chkUsePic, &f.lblMoves,
              &f.lblDuration},
             "stopped");
  ClickButton(f.cmdStart);
  ExpectFits({&f.cmdStart, &f.cmdStop, &f.cmdExit, &f.chkDispLoadPic, &f.lblMoves, &f.lblDuration},
             "running");
  // Proves that the hook ran; without it, a menu command that opened nothing would skip the About
  // checks and still pass.
  bool shown = false;
  game.host.onModal = [&](rt::Form&) {
    shown = true;
    ExpectFits(
        {&about.cmdOK, &about.cmdInfo, &about.lblTitle, &about.lblVersion, &about.lblCopyright(1),
         &about.lblCopyright(2), &about.lblCopyright(3), &about.lblInfo(0)},
        "About");
    ClickButton(about.cmdInfo);
    // These three notes lie below the window's first height, so they are checked after the click
    // that enlarges it.
    ExpectFits({&about.lblInfo(1), &about.lblInfo(2), &about.lblInfo(3)}, "About, More Info");
  };
  ChooseMenu(f.mnuAbout);
  EXPECT_TRUE(shown);
}

TEST_P(InLanguage, EveryTextShowsInTheLanguage) {
  if (std::string(GetParam()).empty()) GTEST_SKIP() << "English is the source";
  // The name of the game and the numbers stay; everything else is said the language's way.
  for (const rt::Control* c :
       std::vector<const rt::Control*>{&f.cmdStart, &f.cmdLoadPic, &f.cmdExit, &f.chkDispLoadPic,
                                       &f.chkUsePic, &f.lblMoves, &f.lblDuration, &f.cmdStop}) {
    SCOPED_TRACE(c->Name());
    EXPECT_NE(CaptionOf(*c), "");
  }
  EXPECT_NE(f.cmdStart.Caption(), "&Start New Game");
  EXPECT_NE(f.cmdStop.Caption(), "&Stop Game");
  EXPECT_NE(f.chkUsePic.Caption(), "Use &Picture in Puzzle");
  EXPECT_NE(f.lblMoves.Caption(), "Total Moves ");
  // The caption is right-justified, so its final blank keeps the words off the border; a
  // translation has to carry it too.
  EXPECT_EQ(f.lblMoves.Caption().back(), ' ') << "the blank before the count stays";
  EXPECT_EQ(f.lblDuration.Caption().back(), ' ');
  EXPECT_EQ(f.Caption(), "Tavro Puzzle");
  for (const rt::Menu* m : {&f.mnuGame, &f.mnuNewGame, &f.mnuSelectPicture, &f.mnuHelp})
    EXPECT_NE(m->Caption(), "") << m->Name();
  EXPECT_NE(f.mnuGame.Caption(), "Game");
  EXPECT_NE(f.mnuDisplayPictureDuringPlay.Caption(), "Display Picture During Play");
  game.host.openAnswers.push_back(std::nullopt);
  ClickButton(f.cmdLoadPic);
  ASSERT_EQ(game.host.openRequests.size(), 1u);
  EXPECT_NE(game.host.openRequests[0].title, "Load Picture");
  // Fatal on a mismatch, because filters[3] is read next. Only descriptions go through rt::Tr; the
  // patterns stay the same in every language.
  ASSERT_EQ(game.host.openRequests[0].filters.size(), 4u);
  EXPECT_NE(game.host.openRequests[0].filters[3].description, "All Picture Types");
  EXPECT_EQ(game.host.openRequests[0].filters[0].patterns, std::vector<std::string>{"*.bmp"});
  game.host.onModal = [&](rt::Form&) {
    EXPECT_NE(about.Caption(), "About Tavro Puzzle");
    EXPECT_NE(about.cmdInfo.Caption(), "More Info");
    EXPECT_NE(about.lblInfo(3).Caption(), "Enjoy !!!");
  };
  ChooseMenu(f.mnuAbout);
}

INSTANTIATE_TEST_SUITE_P(, InLanguage, ::testing::Values("", "de", "fr", "es"),
                         [](const auto& info) {
                           // GoogleTest does not accept an empty test name, so the empty parameter
                           // needs a word of its own.
                           return std::string(info.param).empty() ? std::string("English")
                                                                  : std::string(info.param);
                         });

}  // namespace
