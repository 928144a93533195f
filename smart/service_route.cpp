// SPDX-License-Identifier: Apache-2.0
#include "smart/service_route.h"

#include <string>
#include <utility>

#include "platform/last_error.h"
#include "platform/message_box.h"
#include "platform/sleep.h"
#include "smart/disk_rows.h"
#include "smart/service_record.h"
#include "smartcmd/service_codes.h"

namespace {

constexpr unsigned kRefreshWaitMs = 100;
// How long the monitor waits for the service: the scan at start may take the
// disks' time; a refresh comes from the window's timer and must not hold it.
constexpr int kScanTimeoutMs = 5000;
constexpr int kRefreshTimeoutMs = 1000;

ServiceScanReply AskServiceScan(platform::ServiceHandle service) {
  ServiceScanReply reply;
  platform::ServiceStatus status;
  service.SetTimeoutMs(kScanTimeoutMs);
  reply.answered = service.Control(kSmartServiceScan, status, &reply.answer);
  reply.error = reply.answered ? platform::kErrorSuccess : platform::GetLastError();
  return reply;
}

}  // namespace

ServiceStatusReply AskServiceStatus(platform::ServiceHandle& service) {
  ServiceStatusReply reply;
  platform::ServiceStatus status;
  reply.answered = service.QueryStatus(status);
  reply.error = reply.answered ? platform::kErrorSuccess : platform::GetLastError();
  reply.state = status.dwCurrentState;
  return reply;
}

std::function<ServiceStartReply()> ServiceStartExchange(platform::ServiceHandle service) {
  return [service]() mutable {
    ServiceStartReply reply;
    reply.status = AskServiceStatus(service);
    if (reply.status.answered && reply.status.state == platform::kServiceRunning) {
      reply.scan = AskServiceScan(service);
    }
    reply.service = std::move(service);
    return reply;
  };
}

bool ApplyServiceRefresh(const ServiceRefreshReply& reply, DiskRows& rows) {
  rows.BeginRefresh();
  if (!reply.answered || DiskList.DriveCount == 0) return false;
  std::vector<std::uint8_t> bytes;
  if (!ServiceAnswer(reply.answer, kSysDataRefreshLength, bytes)) return false;
  MergeServiceRefresh(bytes, rows);
  return true;
}

ServiceRoute::ServiceRoute(platform::ServiceHandle service, std::optional<ServiceScanReply> heldScan)
    : service_(std::move(service)), heldScan_(std::move(heldScan)) {}

bool ServiceRoute::Scan(DiskRows& rows) {
  // The start-up's exchange may have asked already: its answer is taken once.
  std::optional<ServiceScanReply> held = std::move(heldScan_);
  heldScan_.reset();
  const ServiceScanReply scan = held ? std::move(*held) : AskServiceScan(service_);
  if (!scan.answered) {
    platform::ShowMessageBox(kApplicationTitle, std::to_string(scan.error), platform::MessageBoxIcon::kNone);
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!ServiceAnswer(scan.answer, kSysDataScanLength, bytes)) return false;
  ApplyServiceRecord(bytes, rows);
  return true;
}

bool ServiceRoute::Refresh(DiskRows& rows) {
  return ApplyServiceRefresh(RefreshExchange()(), rows);
}

void ServiceRoute::Close() {
  heldScan_.reset();
  service_.Close();
}

std::function<ServiceRefreshReply()> ServiceRoute::RefreshExchange() const {
  // The exchange holds its own copy of the handle: it shares nothing with the
  // owner's thread while it waits.
  platform::ServiceHandle service = service_;
  service.SetTimeoutMs(kRefreshTimeoutMs);
  return [service]() mutable {
    ServiceRefreshReply reply;
    platform::ServiceStatus status;
    reply.answered = service.Control(kSmartServiceRefresh, status, &reply.answer);
    // Without bytes handed over, the service leaves its answer in the registry.
    if (reply.answered && reply.answer.empty()) platform::SleepMs(kRefreshWaitMs);
    return reply;
  };
}
