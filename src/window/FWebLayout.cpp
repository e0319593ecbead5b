// Where the main window's controls sit, their pictures and fonts, and the two handlers that
// belong to the layout: stretching the boxes with their bars and opening the options menu.
#include "window/FWeb.h"

#include "resources/Resources.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/StartPlace.h"

#include <atkmm/object.h>
#include <gdkmm/seat.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sizes of the bars and their controls.
constexpr int kButtonWidth = 81;
constexpr int kButtonHeight = 22;
constexpr int kBoxHeight = 21;
constexpr int kCommandBarHeight = 24;
constexpr int kBoxBarHeight = 25;
// Each band's tool bar starts this far right of the cool bar's left edge, behind the gripper.
constexpr int kBandMargin = 2;
constexpr int kGripperWidth = 7;
constexpr int kBandEndGap = 6;
// The window's place and size whenever it is restored from maximised.
constexpr int kRestoredX = 192;
constexpr int kRestoredY = 114;
constexpr int kRestoredWidth = 800;
constexpr int kRestoredHeight = 600;

void InstallStyleSheet() {
  static const bool installed = [] {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_resource(keshie::ResourcePath("keshie.css"));
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return true;
  }();
  (void)installed;
}

// The raised ridge at a band's left end that marks where a band could be taken hold of.
bool DrawGripper(Gtk::DrawingArea& gripper, const Cairo::RefPtr<Cairo::Context>& cr) {
  const double bottom = gripper.get_allocated_height() - 2;
  cr->set_line_width(1);
  cr->set_source_rgba(1, 1, 1, 0.95);
  cr->move_to(2.5, bottom);
  cr->line_to(2.5, 2.5);
  cr->line_to(5, 2.5);
  cr->stroke();
  cr->set_source_rgba(0, 0, 0, 0.3);
  cr->move_to(2, bottom - 0.5);
  cr->line_to(4.5, bottom - 0.5);
  cr->line_to(4.5, 3);
  cr->stroke();
  return true;
}

// A tool bar button: caption to the right of its picture, the fixed button size.
void DressButton(Gtk::Button& button, Gtk::Image& image) {
  button.set_image(image);
  button.set_always_show_image(true);
  button.set_image_position(Gtk::POS_LEFT);
  button.set_size_request(kButtonWidth, kButtonHeight);
  button.set_valign(Gtk::ALIGN_CENTER);
  button.set_focus_on_click(false);
}

// An address or script bar: label, box, button, filling the bar. The box sits in a clip whose
// own minimum is nothing, so that the width ToolBar2Resize sets on the box never holds the bar
// (and the window) at its former width.
void BuildBoxBar(Gtk::Box& bar, Gtk::Label& label, Gtk::Layout& clip, Gtk::ComboBoxText& box,
                 Gtk::Button& button, Gtk::Image& image) {
  label.set_use_markup(false);
  label.set_size_request(-1, kButtonHeight);
  label.set_valign(Gtk::ALIGN_START);
  label.set_margin_top(2);
  box.set_size_request(-1, kBoxHeight);
  clip.set_valign(Gtk::ALIGN_START);
  clip.set_margin_top(2);
  clip.set_size_request(-1, kBoxHeight);
  clip.put(box, 0, 0);
  DressButton(button, image);
  button.set_valign(Gtk::ALIGN_START);
  button.set_margin_top(2);
  bar.pack_start(label, Gtk::PACK_SHRINK);
  bar.pack_start(clip, Gtk::PACK_EXPAND_WIDGET);
  bar.pack_start(button, Gtk::PACK_SHRINK);
  bar.set_size_request(-1, kBoxBarHeight);
}

}  // namespace

// The window from top to bottom: the cool bar with its three bars, the view, the status bar;
// the options menu beside them. The handlers are wired in WireHandlers.
void TF_Web::BuildControls() {
  InstallStyleSheet();
  BuildFrame();
  BuildImageList();
  BuildCommandBar();
  BuildAddressBar();
  BuildScriptBar();
  BuildCoolBar();
  BuildViewArea();
  BuildStatusBar();
  BuildAutomationBar();
  BuildDeviceBar();
  Root.pack_start(Panel1, Gtk::PACK_SHRINK);
  Root.pack_start(AutomationBar, Gtk::PACK_SHRINK);
  Root.pack_start(ViewArea, Gtk::PACK_EXPAND_WIDGET);
  Root.pack_start(StatusBar1, Gtk::PACK_SHRINK);
  add(Root);
  BuildOptionsMenu();
  Root.show_all();
  FitStartPlace();
}

// Where nothing maximises the window, the place it restores to would give pages 800 x 463: it
// starts with room for a desktop-sized page instead, within the screen. The bars are measured at
// that page's width, the automation bar with them, as a session shows it.
void TF_Web::FitStartPlace() {
  auto display = get_display();
  if (ui::WindowManagerMaximises(display)) return;
  int chrome = 0;
  // A hidden widget asks for no room: the automation bar is measured shown.
  const bool automation_bar_shown = AutomationBar.get_visible();
  AutomationBar.set_visible(true);
  Gtk::Widget* bars[] = {&Panel1, &AutomationBar, &StatusBar1};
  for (Gtk::Widget* bar : bars) {
    int minimum = 0;
    int natural = 0;
    bar->get_preferred_height_for_width(ui::kStartPageWidth, minimum, natural);
    chrome += natural;
  }
  AutomationBar.set_visible(automation_bar_shown);
  const ui::Place designed{kRestoredX, kRestoredY, kRestoredWidth, kRestoredHeight};
  const ui::Place place =
      ui::StartPlace(designed, ui::WorkAreaAt(display, designed.x, designed.y), 0, chrome);
  set_default_size(place.width, place.height);
  move(place.x, place.y);
}

// Above the view, shown only while a WebDriver session drives the window.
void TF_Web::BuildAutomationBar() {
  ui::NameControl(AutomationBar, "AutomationBar");
  AutomationBar.set_message_type(Gtk::MESSAGE_INFO);
  AutomationBarText.set_use_markup(false);
  AutomationBarText.set_halign(Gtk::ALIGN_START);
  if (auto* content = dynamic_cast<Gtk::Container*>(AutomationBar.get_content_area())) {
    content->add(AutomationBarText);
  }
  AutomationBarText.show();
  AutomationBar.set_no_show_all(true);
}

void TF_Web::BuildFrame() {
  set_title("Pelorin - 浏览窗口");
  // The place and size the window has whenever it is restored from maximised.
  set_default_size(kRestoredWidth, kRestoredHeight);
  move(kRestoredX, kRestoredY);
  set_icon_list({ui::Picture("icons/keshie-16.png"), ui::Picture("icons/keshie-32.png")});
  ui::NameControl(*this, "F_Web");
  // The access letters stay underlined, not only while Alt is held.
  set_mnemonics_visible(true);
  property_mnemonics_visible().signal_changed().connect([this] {
    if (!get_mnemonics_visible()) set_mnemonics_visible(true);
  });
}

void TF_Web::BuildImageList() {
  const char* pictures[] = {"back",    "forward", "stop", "refresh", "home",
                            "options", "about",   "go",   "execute"};
  for (std::size_t i = 0; i < ImageList1.size(); ++i) {
    ImageList1[i].set(ui::Picture(std::string("pictures/") + pictures[i] + ".png"));
  }
}

// Its buttons run on in a further row where the window is too narrow for them all.
void TF_Web::BuildCommandBar() {
  ui::NameControls({{&ToolBar1, "ToolBar1"},
                    {&BtnBack, "BtnBack"},
                    {&BtnFward, "BtnFward"},
                    {&BtnStop, "BtnStop"},
                    {&BtnRef, "BtnRef"},
                    {&BtnMain, "BtnMain"},
                    {&ToolButton6, "ToolButton6"},
                    {&BtnCfg, "BtnCfg"},
                    {&BtnWlc, "BtnWlc"}});
  ToolBar1.SetRowHeight(kCommandBarHeight);
  // An 8-pixel gap with a thin line in its middle.
  ToolButton6.set_margin_start(4);
  ToolButton6.set_margin_end(3);
  ToolButton6.set_size_request(1, 18);
  ToolButton6.set_valign(Gtk::ALIGN_CENTER);
  std::size_t picture = 0;
  const auto add_buttons = [&](std::initializer_list<Gtk::Button*> buttons) {
    for (Gtk::Button* button : buttons) {
      DressButton(*button, ImageList1[picture++]);
      ToolBar1.add(*button);
    }
  };
  add_buttons({&BtnBack, &BtnFward, &BtnStop, &BtnRef, &BtnMain});
  ToolBar1.add(ToolButton6);
  add_buttons({&BtnCfg, &BtnWlc});
}

void TF_Web::BuildAddressBar() {
  ui::NameControls(
      {{&ToolBar2, "ToolBar2"}, {&Label1, "Label1"}, {&CbbUrl, "CbbUrl"}, {&BtnGo, "BtnGo"}});
  BuildBoxBar(ToolBar2, Label1, CbbUrlClip, CbbUrl, BtnGo, ImageList1[7]);
}

void TF_Web::BuildScriptBar() {
  ui::NameControls(
      {{&ToolBar3, "ToolBar3"}, {&Label3, "Label3"}, {&CbbJs, "CbbJs"}, {&BtnExec, "BtnExec"}});
  BuildBoxBar(ToolBar3, Label3, CbbJsClip, CbbJs, BtnExec, ImageList1[8]);
}

// One band per bar, each a gripper and its bar, in a sunken panel.
void TF_Web::BuildCoolBar() {
  ui::NameControls({{&Panel1, "Panel1"}, {&CoolBar1, "CoolBar1"}});
  Gtk::Widget* bars[] = {&ToolBar1, &ToolBar2, &ToolBar3};
  const char* band_names[] = {"CoolBand1", "CoolBand2", "CoolBand3"};
  for (std::size_t i = 0; i < CoolBand.size(); ++i) {
    Gtk::Box& band = CoolBand[i];
    ui::NameControl(band, band_names[i]);
    band.set_margin_start(kBandMargin);
    band.set_margin_end(kBandMargin);
    CoolBandGripper[i].set_size_request(kGripperWidth, -1);
    CoolBandGripper[i].signal_draw().connect(
        [gripper = &CoolBandGripper[i]](const Cairo::RefPtr<Cairo::Context>& cr) {
          return DrawGripper(*gripper, cr);
        });
    bars[i]->set_margin_end(kBandEndGap);
    bars[i]->set_hexpand(true);
    band.pack_start(CoolBandGripper[i], Gtk::PACK_SHRINK);
    band.pack_start(*bars[i], Gtk::PACK_EXPAND_WIDGET);
    CoolBarRows.pack_start(band, Gtk::PACK_SHRINK);
  }
  CoolBarRows.set_margin_bottom(3);
  CoolBar1.add(CoolBarRows);
  Panel1.set_shadow_type(Gtk::SHADOW_IN);
  Panel1.add(CoolBar1);
}

void TF_Web::BuildViewArea() {
  ui::NameControl(ViewArea, "IE");
  ViewArea.get_accessible()->set_role(Atk::ROLE_PANEL);
  ViewArea.pack_start(DeviceBar, Gtk::PACK_SHRINK);
  ViewArea.pack_start(EmulationLine, Gtk::PACK_SHRINK);
  ViewArea.pack_start(IE->Widget(), Gtk::PACK_EXPAND_WIDGET);
  ViewArea.pack_start(ViewScroller, Gtk::PACK_EXPAND_WIDGET);
  // The hidden browser is never placed in the window: an unplaced view still loads pages,
  // completes documents and runs scripts, and no user can ever see or reach it.
  ui::NameControl(IE2->Widget(), "IE2");
}

void TF_Web::BuildStatusBar() {
  ui::NameControl(StatusBar1, "StatusBar1");
  StatusBar1.AddPanel("FramesPanel", 70, "框架数：?");
  StatusBar1.AddPanel("StatePanel", 105, "状态：就绪");
  StatusBar1.AddPanel("TimePanel", 60, "?秒");
  StatusBar1.AddPanel("IpPanel", 100, "127.0.0.1");
  StatusBar1.AddPanel("LinkPanel", 50, "about:blank");
}

void TF_Web::BuildOptionsMenu() {
  ui::NameControls(
      {{&PopupMenu1, "PopupMenu1"}, {&N1, "N1"}, {&N2, "N2"}, {&N3, "N3"}, {&N4, "N4"}});
  N1.set_active(false);
  N2.set_active(true);
  N4.set_active(true);
  PopupMenu1.append(N1);
  PopupMenu1.append(N2);
  PopupMenu1.append(N3);
  PopupMenu1.append(N4);
  PopupMenu1.attach_to_widget(*this);
  PopupMenu1.show_all();
}

void TF_Web::ToolBar2Resize() {
  // A bar reports its new size while the window is being laid out, and a size asked for then is
  // lost: the boxes get theirs once the pass is over. Unchanged widths ask for nothing, so the
  // next pass settles.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this] {
        // Label, box and button fill the bar: the box takes what the other two leave, never
        // less than nothing.
        const auto rest = [](Gtk::Widget& bar, Gtk::Widget& label, Gtk::Widget& button) {
          return std::max(0, bar.get_allocated_width() - label.get_allocated_width() -
                                 button.get_allocated_width());
        };
        for (auto [box, width] : {std::pair{&CbbUrl, rest(ToolBar2, Label1, BtnGo)},
                                  std::pair{&CbbJs, rest(ToolBar3, Label3, BtnExec)}}) {
          int old_width = 0;
          int old_height = 0;
          box->get_size_request(old_width, old_height);
          if (old_width != width) box->set_size_request(width, kBoxHeight);
        }
      },
      *this));
}

void TF_Web::BtnCfgClick() {
  // At the pointer, whatever brought the command. An access key clicks its button from a
  // timer, with no event at hand to find the pointer by, so the pointer is read here.
  auto window = get_window();
  auto seat = get_display()->get_default_seat();
  if (!window || !seat || !seat->get_pointer()) return;
  int x = 0;
  int y = 0;
  Gdk::ModifierType mask;
  window->get_device_position(seat->get_pointer(), x, y, mask);
  PopupMenu1.popup_at_rect(window, Gdk::Rectangle(x, y, 1, 1), Gdk::GRAVITY_NORTH_WEST,
                           Gdk::GRAVITY_NORTH_WEST, nullptr);
}
