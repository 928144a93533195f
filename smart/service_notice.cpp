// SPDX-License-Identifier: Apache-2.0
#include "smart/service_notice.h"

#include <cstdio>
#include <string>

#include "settings/param.h"
#include "settings/settingsfile.h"

namespace {

ServiceNoticePresenter& Presenter() {
  static ServiceNoticePresenter presenter;
  return presenter;
}

}  // namespace

void SetServiceNoticePresenter(ServiceNoticePresenter presenter) {
  Presenter() = std::move(presenter);
}

void GiveServiceNotice() {
  if (Param.ShowServiceNotice == 0) return;
  if (const ServiceNoticePresenter& presenter = Presenter()) {
    presenter();
    return;
  }
  std::string text;
  for (std::string_view line : kServiceNoticeLines) text += std::string(line) + "\n";
  std::fputs(text.c_str(), stderr);
}

void ServiceNoticeOk(bool doNotShowAgain) {
  if (doNotShowAgain && Param.ShowServiceNotice != 0) {
    Param.ShowServiceNotice = 0;
    SaveSettings();
  }
}
