// The page report and the address probe's record as the status panels' tooltips. The panels'
// own texts are FWebProgress.cpp's and FWebProbe.cpp's; only the tips are set here.
#include "status/ReportText.h"
#include "window/FWeb.h"

void TF_Web::IEReportChanged() {
  const browser::LoadReport report = IE->Report();
  StatusBar1.Panel(StatePanel).SetTip(report_text::StateTip(report));
  StatusBar1.Panel(FramesPanel).SetTip(report_text::FramesTip(report));
  SetTimeTip(report.timing);
}

void TF_Web::ShowTimeTip() {
  SetTimeTip(IE->Report().timing);
}

void TF_Web::SetTimeTip(const browser::LoadTiming& timing) {
  StatusBar1.Panel(TimePanel).SetTip(
      report_text::TimeTip(StatusBar1.Panel(TimePanel).get_text(), timing));
}

void TF_Web::ShowLinkTip() {
  ui::StatusPanel& panel = StatusBar1.Panel(LinkPanel);
  panel.SetTip(report_text::LinkTip(panel.get_text(), panel.TextFits()));
}

void TF_Web::ProbeEnded(report_text::ProbeRecord::Source source, const std::string& address) {
  probe_record_.source = source;
  probe_record_.address = address;
  probe_record_.took =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - probe_start_);
  ShowProbeTip();
}

void TF_Web::ShowProbeTip() {
  StatusBar1.Panel(IpPanel).SetTip(report_text::IpTip(probe_record_));
}
