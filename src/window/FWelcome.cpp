#include "window/FWelcome.h"

#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/Pictures.h"
#include "window/Func.h"

#include <gdkmm/cursor.h>
#include <glibmm/main.h>
#include <gtkmm/viewport.h>
#include <pangomm/attrlist.h>

#include <algorithm>

std::unique_ptr<TF_Welcome> F_Welcome;

namespace {

// "宋体" and "宋体-PUA" where the system has them, else a Song face of the same pixel height,
// Latin letters included, so that every line keeps the same baseline; "华文行楷" likewise with a
// Kai face.
constexpr const char* kSong = "宋体,SimSun,AR PL UMing CN,serif";
constexpr const char* kSongPua = "宋体-PUA,宋体,SimSun,AR PL UMing CN,serif";
constexpr const char* kKai = "华文行楷,STXingkai,AR PL UKai CN,AR PL UMing CN,serif";

struct Rgb {
  guint16 red, green, blue;
};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kPurple{128, 0, 128};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

enum class Underline { No, Yes };

void DressLabel(Gtk::Label& label, const char* families, int pixels, Pango::Weight weight,
                Rgb colour, Underline underline = Underline::No) {
  Pango::AttrList attributes;
  auto family = Pango::Attribute::create_attr_family(families);
  auto size = Pango::Attribute::create_attr_size_absolute(pixels * PANGO_SCALE);
  auto bold = Pango::Attribute::create_attr_weight(weight);
  auto foreground = Pango::Attribute::create_attr_foreground(colour.red * 257, colour.green * 257,
                                                             colour.blue * 257);
  attributes.insert(family);
  attributes.insert(size);
  attributes.insert(bold);
  attributes.insert(foreground);
  if (underline == Underline::Yes) {
    auto line = Pango::Attribute::create_attr_underline(Pango::UNDERLINE_SINGLE);
    attributes.insert(line);
  }
  label.set_use_markup(false);
  label.set_attributes(attributes);
  label.set_xalign(0.0f);
}

// A link: the hand pointer over it, and `click` for a press and release of the first button on
// it.
void MakeLink(Gtk::EventBox& events, sigc::slot<void> click) {
  // A window of its own, so that the hand is shown over the link only.
  events.set_visible_window(true);
  events.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  events.signal_realize().connect([&events] {
    events.get_window()->set_cursor(Gdk::Cursor::create(events.get_display(), Gdk::HAND2));
  });
  events.signal_button_release_event().connect([&events, click](GdkEventButton* event) {
    if (event->button != GDK_BUTTON_PRIMARY) return false;
    const bool inside = event->x >= 0 && event->y >= 0 && event->x < events.get_allocated_width() &&
                        event->y < events.get_allocated_height();
    if (inside) click();
    return true;
  });
}

}  // namespace

TF_Welcome::TF_Welcome(const Settings& settings, Gtk::Window* main_window, Opener opener)
    : settings_(settings),
      opener_(opener ? std::move(opener) : Opener(&Func::ShellOpen)),
      group_(Gtk::WindowGroup::create()) {
  group_->add_window(*this);
  BuildControls();
  WireHandlers();
  if (main_window) {
    set_transient_for(*main_window);
    // Closing the main window ends the program and takes this window with it.
    main_window_closed_ = main_window->signal_hide().connect([] { F_Welcome.reset(); });
  }
}

TF_Welcome::~TF_Welcome() {
  main_window_closed_.disconnect();
}

void TF_Welcome::BuildControls() {
  set_title("关于..");
  set_icon(ui::Picture("icons/about-16.png"));
  // A dialog: the desktop gives it a close button, neither minimise nor maximise.
  set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  set_keep_above(true);
  set_resizable(true);
  set_default_size(266, 185);
  move(342, 213);

  ui::NameControl(*this, "F_Welcome");
  ui::NameControl(Label1, "Label1");
  ui::NameControl(Label2, "Label2");
  ui::NameControl(Label3, "Label3");
  ui::NameControl(Label13, "Label13");
  ui::NameControl(Label4, "Label4");
  ui::NameControl(Label8, "Label8");
  ui::NameControl(Label11, "Label11");
  ui::NameControl(Label12, "Label12");

  Label3.set_text("作者：" + settings_.author_name);
  Label8.set_text(settings_.author_messenger);
  Label12.set_text(settings_.author_mail);

  DressLabel(Label1, kSong, 16, Pango::WEIGHT_BOLD, kRed);
  DressLabel(Label2, kKai, 35, Pango::WEIGHT_NORMAL, kPurple);
  DressLabel(Label3, kSongPua, 19, Pango::WEIGHT_BOLD, kBlack);
  DressLabel(Label13, kSongPua, 19, Pango::WEIGHT_BOLD, kBlue, Underline::Yes);
  DressLabel(Label4, kSongPua, 19, Pango::WEIGHT_BOLD, kBlack);
  DressLabel(Label8, kSongPua, 19, Pango::WEIGHT_BOLD, kBlue, Underline::Yes);
  DressLabel(Label11, kSongPua, 19, Pango::WEIGHT_BOLD, kBlack);
  DressLabel(Label12, kSongPua, 19, Pango::WEIGHT_BOLD, kBlue, Underline::Yes);

  Label3Events.set_visible_window(false);
  Label3Events.add(Label3);
  Label13Events.add(Label13);
  Label8Events.add(Label8);
  Label12Events.add(Label12);

  Layout.put(Label1, 14, 16);
  Layout.put(Label2, 45, 44);
  Layout.put(Label3Events, 40, 99);
  Layout.put(Label13Events, 158, 99);
  Layout.put(Label4, 40, 123);
  Layout.put(Label8Events, 91, 123);
  Layout.put(Label11, 40, 147);
  Layout.put(Label12Events, 91, 147);
  Client.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_EXTERNAL);
  Client.set_shadow_type(Gtk::SHADOW_NONE);
  Client.add(Layout);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(Client.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  add(Client);
  Client.show_all();
  // The home-page link keeps its right edge at 222 whatever its face makes of its width, but
  // gives way to a long author name rather than covering it (a hidden label measures nothing,
  // hence after show_all).
  int minimum = 0;
  int link_width = 0;
  int author_width = 0;
  Label13Events.get_preferred_width(minimum, link_width);
  Label3Events.get_preferred_width(minimum, author_width);
  Layout.move(Label13Events, std::max(222 - link_width, 40 + author_width + 8), 99);
}

void TF_Welcome::WireHandlers() {
  signal_delete_event().connect(sigc::mem_fun(*this, &TF_Welcome::FormClose));
  MakeLink(Label8Events, sigc::mem_fun(*this, &TF_Welcome::Label8Click));
  MakeLink(Label13Events, sigc::mem_fun(*this, &TF_Welcome::Label13Click));
  MakeLink(Label12Events, sigc::mem_fun(*this, &TF_Welcome::Label12Click));
  Label3Events.add_events(Gdk::BUTTON_PRESS_MASK);
  Label3Events.signal_button_press_event().connect([this](GdkEventButton* event) {
    if (event->type != GDK_2BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return false;
    Label3DblClick();
    return true;
  });
}

std::string TF_Welcome::ChatLink() const {
  return "tencent://message/?uin=" + settings_.author_messenger + "&Site=Pelorin";
}

std::string TF_Welcome::WebMailLink() const {
  return settings_.webmail + "/?mailto=" + settings_.author_mail;
}

std::string TF_Welcome::HomePageLink() const {
  return settings_.author_homepage;
}

bool TF_Welcome::FormClose(GdkEventAny*) {
  // Closing frees the window rather than keeping it hidden.
  hide();
  FormDestroy();
  return true;
}

void TF_Welcome::FormDestroy() {
  if (F_Welcome.get() != this) return;
  // The next click on the About button makes a new window at once; this one is deleted once
  // the events already waiting have been handled, not inside its own close handler.
  std::shared_ptr<TF_Welcome> closing(F_Welcome.release());
  Glib::signal_idle().connect_once([closing] {});
}

void TF_Welcome::Label8Click() {
  opener_(this, ChatLink());
}

void TF_Welcome::Label13Click() {
  opener_(this, HomePageLink());
}

void TF_Welcome::Label12Click() {
  opener_(this, WebMailLink());
}

void TF_Welcome::Label3DblClick() {
  ui::MessageBox(this, settings_.author_name, settings_.rights, ui::MessageIcon::None);
}
