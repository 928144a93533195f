// SPDX-License-Identifier: Apache-2.0
#include "platform/service_protocol.h"

#include <gtest/gtest.h>

using namespace platform::svcwire;

namespace {

TEST(ServiceWire, RequestsRoundTripAndAnythingElseIsRefused) {
  const auto request = EncodeRequest(235);
  EXPECT_EQ(DecodeRequest(request), 235u);
  EXPECT_EQ(request[8], 235);

  EXPECT_FALSE(DecodeRequest(std::span(request.data(), 15)).has_value());
  std::vector<std::uint8_t> longer(request.begin(), request.end());
  longer.push_back(0);
  EXPECT_FALSE(DecodeRequest(longer).has_value());
  for (std::size_t at : {0u, 4u, 6u, 12u}) {  // magic, version, the two reserved fields
    auto bad = request;
    bad[at] ^= 1;
    EXPECT_FALSE(DecodeRequest(bad).has_value()) << at;
  }
}

TEST(ServiceWire, ServiceNamesThatAreSafeFileNames) {
  for (const char* good : {"corvanesvc", "giveio", "A_b-1.2"}) EXPECT_TRUE(ValidServiceName(good)) << good;
  for (const char* bad : {"", ".hidden", "a/b", "..", "a b", "x\\y", "svc\n"}) {
    EXPECT_FALSE(ValidServiceName(bad)) << bad;
  }
  EXPECT_FALSE(ValidServiceName(std::string(65, 'a')));
}

}  // namespace
