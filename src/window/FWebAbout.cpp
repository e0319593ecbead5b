// The main window's About button.
#include "window/FWeb.h"
#include "window/FWelcome.h"

void TF_Web::BtnWlcClick() {
  if (!F_Welcome) F_Welcome = std::make_unique<TF_Welcome>(settings_, this);
  F_Welcome->present();
}
