// The About window's controls at creation and its three commands.
#include "ui/about/frmAbout.h"

#include <string>

#include "build.h"
#include "picture/kept.h"
#include "runtime/basic.h"
#include "runtime/picture.h"

namespace {
// Builds a fixed-size window that serves both as the start-up splash and as the answer to the
// About menu command. The constructor only connects events to handlers; Design sets sizes, texts,
// pictures and the timer, largely from tables walked in a loop. The window opens at a height that
// hides its lower notes, and cmdInfo_Click enlarges it to uncover them. OK and the timer both end
// it through Unload.
constexpr rt::Color LightCyan = 0x00FFFFC0;
// Colours hold blue in the high byte and red in the low one, 0x00BBGGRR: LightCyan above is red
// 192, green 255, blue 255.
constexpr rt::Color Blue = 0x00FF0000;
constexpr rt::Color Black = 0x00000000;

// The tool window's frame: 3 pixels a side and a 16-pixel caption, in twips.
constexpr int FrameWidth = 2 * 3 * rt::TwipsPerPixel;
// At 15 twips a pixel this is 22 * 15 = 330, and FrameWidth is 6 * 15 = 90.
constexpr int FrameHeight = (2 * 3 + 16) * rt::TwipsPerPixel;
constexpr int ClientLeft = 2340, ClientTop = 1890;
constexpr int ClientWidth = 6285, ClientHeight = 3090;

rt::Picture Artwork(const char* file) {
  try {
    // Only rt::Error is caught, so an exception of another type still leaves Design.
    return rt::LoadShippedPicture(ShippedFile(file));
  } catch (const rt::Error&) {
    return rt::LoadPicture();  // a missing picture leaves the box blank, nothing worse
  }
}
}  // namespace

frmAbout::frmAbout() : rt::Form("frmAbout") {
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdInfo.Click = [this] { cmdInfo_Click(); };
  timerTimeout.Tick = [this] { timerTimeout_Timer(); };
}

void frmAbout::Design() {
  SetCaption(rt::Tr("frmAbout", "About Tavro Puzzle"));
  SetBorderStyle(rt::vbFormFixedToolWindow);
  SetStartUpPosition(rt::vbStartUpManual);
  SetBackColor(LightCyan);
  SetIcon(ShippedIcons());
  SetWidth(ClientWidth + FrameWidth);
  SetHeight(ClientHeight + FrameHeight);
  SetLeft(ClientLeft - FrameWidth / 2);
  // The client area, not the frame, is what stands at ClientLeft and ClientTop. Above it are one
  // border and the caption, 330 - 45 = 285 twips, so Top becomes 1890 - 285 = 1605; Left becomes
  // 2340 - 45 = 2295.
  SetTop(ClientTop - (FrameHeight - FrameWidth / 2));

  const rt::Font plain{"MS Sans Serif", 8.25, false, 0};
  const rt::Font boldSmall{"MS Sans Serif", 9.75, true, 0};
  const rt::Font boldLarge{"MS Sans Serif", 13.5, true, 0};

  struct Box {
    rt::Control& control;
    int left, top, width, height;
  };
  // Positions are in twips of the client area. lblInfo(1) to lblInfo(3) start at 3480 or lower,
  // beyond the first client height of 3090, so they stay hidden until cmdInfo_Click.
  for (const Box& b :
       {Box{cmdOK, 4680, 1920, 1260, 345}, Box{picIcon(0), 5280, 120, 855, 945},
        Box{lblTitle, 1560, 120, 3405, 480}, Box{lblVersion, 2760, 960, 885, 225},
        Box{lblCopyright(1), 120, 2760, 3495, 225}, Box{lblCopyright(2), 120, 2520, 3615, 225},
        Box{lblCopyright(3), 1920, 600, 2655, 345}, Box{picIcon(1), 120, 120, 1125, 1095},
        Box{lblInfo(0), 960, 1440, 4365, 345}, Box{cmdInfo, 4680, 2520, 1260, 345},
        Box{lblInfo(1), 240, 3480, 5685, 465}, Box{lblInfo(2), 240, 4080, 5805, 585},
        Box{lblInfo(3), 240, 4800, 5685, 465}}) {
    b.control.Move(b.left, b.top);
    b.control.SetWidth(b.width);
    b.control.SetHeight(b.height);
  }

  cmdOK.SetCaption(rt::Tr("frmAbout", "OK"));
  cmdInfo.SetCaption(rt::Tr("frmAbout", "More Info"));
  // This button is both default and cancel, so Esc shows the notes instead of closing the window;
  // the accessible description below says so.
  cmdInfo.SetDefault(true);
  cmdInfo.SetCancel(true);

  const char* art[] = {"about-emblem.bmp", "about-art.gif"};
  for (int i = 0; i < 2; ++i) {
    picIcon(i).SetBorderStyle(rt::vbBSNone);
    picIcon(i).SetBackColor(LightCyan);
    picIcon(i).SetAutoSize(true);
    picIcon(i).SetPicture(Artwork(art[i]));
  }
  // Both are in the tab order, where a screen reader would otherwise say only "image".
  picIcon(0).SetAccessibleName(rt::Tr("frmAbout", "Emblem of the puzzle players"));
  picIcon(1).SetAccessibleName(rt::Tr("frmAbout", "Tavro Puzzle artwork"));
  SetAccessibleDescription(rt::Tr("frmAbout", "Esc shows more information; OK closes the window."));
  // Read with the product's name, the version is not two words that a screen reader skips.
  lblVersion.SetAccessibleName(
      rt::Arg(rt::Tr("frmAbout", "Tavro Puzzle, version %1"), {TavroVersion}));

  // The font is held by reference, so the fonts above must outlive the loop; the caption is a
  // string of its own because rt::Tr and rt::Arg results are passed in directly.
  struct Text {
    rt::Label& label;
    std::string caption;
    const rt::Font& font;
    rt::Color fore;
    rt::AlignmentValue alignment;
  };
  for (const Text& t : {
           Text{lblTitle, rt::Tr("frmAbout", "Tavro Puzzle"), boldLarge, Blue, rt::vbCenter},
           Text{lblVersion, rt::Arg(rt::Tr("frmAbout", "Version %1"), {TavroVersion}), plain, Blue,
                rt::vbLeftJustify},
           Text{lblCopyright(1), rt::Tr("frmAbout", "Written by the Tavro Puzzle developers"),
                plain, Black, rt::vbLeftJustify},
           Text{lblCopyright(2), rt::Tr("frmAbout", "Made by the Tavro Puzzle project, 2026"),
                plain, Black, rt::vbLeftJustify},
           Text{lblCopyright(3), rt::Tr("frmAbout", "Made for puzzle players"), boldSmall, Blue,
                rt::vbCenter},
           Text{lblInfo(0), rt::Tr("frmAbout", "This application may be freely distributed."),
                boldSmall, Blue, rt::vbLeftJustify},
           Text{lblInfo(1),
                rt::Tr("frmAbout",
                       "You may pass this program on to anyone, as long as none of its labels, "
                       "pictures or notices is removed or altered."),
                plain, Blue, rt::vbLeftJustify},
           Text{lblInfo(2),
                rt::Tr("frmAbout",
                       "Any valid picture file may be loaded into the program, however it is "
                       "recommended to crop the image square using any graphic imaging software "
                       "before loading it into this program."),
                plain, Blue, rt::vbLeftJustify},
           Text{lblInfo(3), rt::Tr("frmAbout", "Enjoy !!!"), boldLarge, Blue, rt::vbCenter},
       }) {
    t.label.SetCaption(t.caption);
    t.label.SetFont(t.font);
    t.label.SetForeColor(t.fore);
    t.label.SetAlignment(t.alignment);
    t.label.SetBackStyle(rt::vbTransparent);
  }

  // Grey under white, one pixel apart: an etched separator.
  Line1(1).X1 = 90, Line1(1).Y1 = 3240, Line1(1).X2 = 6120, Line1(1).Y2 = 3240;
  Line1(1).BorderColor = 0x00808080;
  Line1(1).BorderWidth = 1;
  // Starts one pixel, 15 twips, to the right of the grey line. At 3240 both lines lie below the
  // first client height and appear together with the notes.
  Line1(0).X1 = 105, Line1(0).Y1 = 3240, Line1(0).X2 = 6120, Line1(0).Y2 = 3240;
  Line1(0).BorderColor = 0x00FFFFFF;
  Line1(0).BorderWidth = 2;

  timerTimeout.SetInterval(2000);
  // Off by default: the main window's Form_Load turns it on for the splash, while mnuAbout_Click
  // does not.
  timerTimeout.SetEnabled(false);

  SetTabOrder({&cmdOK, &picIcon(0), &lblTitle, &lblVersion, &lblCopyright(1), &lblCopyright(2),
               &lblCopyright(3), &picIcon(1), &lblInfo(0), &cmdInfo, &lblInfo(1), &lblInfo(2),
               &lblInfo(3)});
}

void frmAbout::Form_Load() {}

void frmAbout::cmdOK_Click() { Unload(); }

void frmAbout::cmdInfo_Click() {
  // This is the outer height: less the 330 of the frame it leaves 5265, exactly where lblInfo(3)
  // ends (4800 + 465). A second click sets the same height again.
  SetHeight(5595);
  // What the taller window uncovers, told: the focus stays where it was.
  Announce(lblInfo(1).Caption() + " " + lblInfo(2).Caption() + " " + lblInfo(3).Caption());
}

// Ends the splash's modal Show, after which the main window's Form_Load goes on to arrange the
// board and load its picture.
void frmAbout::timerTimeout_Timer() { Unload(); }
