// A TCP connection's name lookup counts against its time-out, whatever the
// resolver does, and each address is tried in turn; on every system, with
// resolvers given by the test.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "tcp_connection.h"

namespace {

// A loopback port nothing listens on.
constexpr uint16_t kClosedPort = 1;
constexpr uint32_t kTimeoutMs = 300;

HostResolver Answering(std::vector<std::string> addresses) {
  return [addresses](const std::string&, std::vector<std::string>* found, TcpFailure*) -> int32_t {
    *found = addresses;
    return 1;
  };
}

TEST(TcpConnection, TheLookupCountsAgainstTheTimeOutAndEachAddressIsTriedInTurn) {
  // Released at the end, so that the lookup left waiting ends with the suite.
  const auto never = std::make_shared<std::promise<void>>();
  const std::shared_future<void> released = never->get_future().share();
  const struct {
    const char* name;
    HostResolver resolver;
    int32_t result;
    TcpFailure failure;
  } cases[] = {
      {"a lookup that never answers",
       [released](const std::string&, std::vector<std::string>*, TcpFailure*) -> int32_t {
         released.wait();
         return 1;
       },
       -ETIMEDOUT, TcpFailure::Unreachable},
      {"an answer after the time-out",
       [](const std::string&, std::vector<std::string>* found, TcpFailure*) -> int32_t {
         std::this_thread::sleep_for(std::chrono::milliseconds(3 * kTimeoutMs));
         *found = {"127.0.0.1"};
         return 1;
       },
       -ETIMEDOUT, TcpFailure::Unreachable},
      {"an unknown host",
       [](const std::string&, std::vector<std::string>*, TcpFailure* failure) -> int32_t {
         *failure = TcpFailure::UnknownHost;
         return -EINVAL;
       },
       -EINVAL, TcpFailure::UnknownHost},
      {"a name without addresses", Answering({}), -ETIMEDOUT, TcpFailure::Unreachable},
      {"nothing listens", Answering({"127.0.0.1"}), -ECONNREFUSED, TcpFailure::Refused},
      {"an address that is none, then one that refuses", Answering({"not an address", "127.0.0.1"}), -ECONNREFUSED,
       TcpFailure::Refused},
      {"the system's lookup of an address", SystemResolver(), -ECONNREFUSED, TcpFailure::Refused},
  };
  for (const auto& c : cases) {
    TcpConnection connection(c.resolver);
    TcpFailure failure = TcpFailure::None;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.Connect("127.0.0.1", kClosedPort, kTimeoutMs, &failure), c.result) << c.name;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(failure, c.failure) << c.name;
    EXPECT_FALSE(connection.isOpen()) << c.name;
    // Well within the time-out and a margin for a loaded machine.
    EXPECT_LT(took, std::chrono::milliseconds(kTimeoutMs + 2000)) << c.name;
  }
  never->set_value();
}

}  // namespace
