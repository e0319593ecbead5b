// Where the main window's controls sit.
#include "FWeb.h"

#include "ui/Controls.h"

// Runs in the constructor after FormCreate and before WireHandlers. IE must exist by then, because
// its widget is named and packed here.
void TF_Web::BuildControls() {
  set_title("Pelorin - 浏览窗口");
  // FormCreate has already asked for a maximized window, so this size matters once the window is
  // restored.
  set_default_size(800, 600);
  move(192, 114);

  ui::NameControl(*this, "F_Web");
  ui::NameControl(Panel1, "Panel1");
  ui::NameControl(CoolBar1, "CoolBar1");
  ui::NameControl(ToolBar1, "ToolBar1");
  ui::NameControl(ToolBar2, "ToolBar2");
  ui::NameControl(ToolBar3, "ToolBar3");
  ui::NameControl(BtnBack, "BtnBack");
  ui::NameControl(BtnFward, "BtnFward");
  ui::NameControl(BtnStop, "BtnStop");
  ui::NameControl(BtnRef, "BtnRef");
  ui::NameControl(BtnMain, "BtnMain");
  ui::NameControl(ToolButton6, "ToolButton6");
  ui::NameControl(BtnCfg, "BtnCfg");
  ui::NameControl(BtnWlc, "BtnWlc");
  ui::NameControl(Label1, "Label1");
  ui::NameControl(CbbUrl, "CbbUrl");
  ui::NameControl(BtnGo, "BtnGo");
  ui::NameControl(Label3, "Label3");
  ui::NameControl(CbbJs, "CbbJs");
  ui::NameControl(BtnExec, "BtnExec");
  ui::NameControl(IE->Widget(), "IE");
  ui::NameControl(IE2->Widget(), "IE2");
  ui::NameControl(StatusBar1, "StatusBar1");
  ui::NameControl(PopupMenu1, "PopupMenu1");
  ui::NameControl(N1, "N1");
  ui::NameControl(N2, "N2");
  ui::NameControl(N3, "N3");
  ui::NameControl(N4, "N4");

  for (Gtk::Button* button : {&BtnBack, &BtnFward, &BtnStop, &BtnRef, &BtnMain}) {
    ToolBar1.pack_start(*button, Gtk::PACK_SHRINK);
  }
  ToolBar1.pack_start(ToolButton6, Gtk::PACK_SHRINK);
  ToolBar1.pack_start(BtnCfg, Gtk::PACK_SHRINK);
  ToolBar1.pack_start(BtnWlc, Gtk::PACK_SHRINK);

  ToolBar2.pack_start(Label1, Gtk::PACK_SHRINK);
  // The entry boxes take the spare width of their rows, while labels and buttons keep their
  // natural size.
  ToolBar2.pack_start(CbbUrl, Gtk::PACK_EXPAND_WIDGET);
  ToolBar2.pack_start(BtnGo, Gtk::PACK_SHRINK);
  ToolBar3.pack_start(Label3, Gtk::PACK_SHRINK);
  ToolBar3.pack_start(CbbJs, Gtk::PACK_EXPAND_WIDGET);
  ToolBar3.pack_start(BtnExec, Gtk::PACK_SHRINK);

  for (Gtk::Box* bar : {&ToolBar1, &ToolBar2, &ToolBar3}) {
    CoolBarRows.pack_start(*bar, Gtk::PACK_SHRINK);
  }
  // An event box holds a single child, so the three rows go in through CoolBarRows. It also has a
  // window of its own, which CoolBar1ButtonPress compares with the window of the press.
  CoolBar1.add(CoolBarRows);
  Panel1.set_shadow_type(Gtk::SHADOW_IN);
  Panel1.add(CoolBar1);

  // Keep this order in step with the index constants in TF_Web, FramesPanel (0) to LinkPanel (4).
  StatusBar1.AddPanel("FramesPanel", 70, "框架数：?");
  StatusBar1.AddPanel("StatePanel", 105, "状态：就绪");
  StatusBar1.AddPanel("TimePanel", 60, "?秒");
  StatusBar1.AddPanel("IpPanel", 100, "127.0.0.1");
  StatusBar1.AddPanel("LinkPanel", 50, "about:blank");

  Root.pack_start(Panel1, Gtk::PACK_SHRINK);
  // The page view gets all the height that the bars above and below leave over.
  Root.pack_start(IE->Widget(), Gtk::PACK_EXPAND_WIDGET);
  Root.pack_start(StatusBar1, Gtk::PACK_SHRINK);
  add(Root);
  // The hidden browser is never placed in the window: an unplaced view still loads pages,
  // completes documents and runs scripts, and no user can ever see or reach it.

  N1.set_active(false);
  N2.set_active(true);
  // Setting a check mark emits the item's activate signal. N4Click is connected later, in
  // WireHandlers, so it does not run for this initial state.
  N4.set_active(true);
  PopupMenu1.append(N1);
  PopupMenu1.append(N2);
  PopupMenu1.append(N3);
  PopupMenu1.append(N4);
  // The menu is not a child of Root, so the call below does not reach its items.
  PopupMenu1.show_all();

  Root.show_all();
}
