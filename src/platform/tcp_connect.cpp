// A connection made within its time-out on every system, the name lookup
// included: the resolver runs on a thread of its own, a lookup that has not
// answered in time is left to end by itself (its answer dropped), and each
// address found is tried in turn with the time left.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "tcp_connection.h"

namespace {

TcpFailure FailureOf(int err) {
  switch (err) {
    case ECONNREFUSED: return TcpFailure::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
#ifdef EHOSTDOWN
    case EHOSTDOWN:
#endif
    case ETIMEDOUT: return TcpFailure::Unreachable;
    default: return TcpFailure::Other;
  }
}

uint32_t MsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Shared by the waiting call and the lookup thread; the mutex guards the answer's fields, which
// count only once done is true.
struct Lookup {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  int32_t result = 0;
  std::vector<std::string> addresses;
  TcpFailure failure = TcpFailure::None;
};

}  // namespace

int32_t TcpConnection::LookUp(const std::string& host, uint32_t ms, std::vector<std::string>* addresses,
                              TcpFailure* failure) {
  const auto lookup = std::make_shared<Lookup>();
  try {
    // Everything is captured by value: after a time-out the detached thread may outlive this call
    // and the connection itself, and the last holder of the shared pointer frees the Lookup.
    std::thread([lookup, resolver = resolver_, host] {
      std::vector<std::string> found;
      TcpFailure kind = TcpFailure::None;
      const int32_t result = resolver(host, &found, &kind);
      // Locked only after the resolver has returned: wait_for must retake the mutex to report a
      // time-out, so a lock held during the lookup would stretch the wait.
      const std::lock_guard<std::mutex> lock(lookup->mutex);
      lookup->result = result;
      lookup->addresses = std::move(found);
      lookup->failure = kind;
      lookup->done = true;
      lookup->answered.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    *failure = TcpFailure::Other;
    return -EAGAIN;
  }
  std::unique_lock<std::mutex> lock(lookup->mutex);
  // The predicate covers an answer that came before the wait began, and wake-ups without one.
  if (!lookup->answered.wait_for(lock, std::chrono::milliseconds(ms), [&] { return lookup->done; })) {
    *failure = TcpFailure::Unreachable;
    return -ETIMEDOUT;
  }
  *failure = lookup->failure;
  *addresses = std::move(lookup->addresses);
  return lookup->result;
}

TcpConnection::TcpConnection(HostResolver resolver) : resolver_(std::move(resolver)) {}

TcpConnection::~TcpConnection() { Close(); }

int32_t TcpConnection::Connect(const std::string& host, uint16_t port, uint32_t timeoutMs, TcpFailure* failure) {
  Close();
  *failure = TcpFailure::None;
  if (const int32_t started = StartNetworking(); started < 0) {
    *failure = TcpFailure::Other;
    return started;
  }
  // Started before the lookup so that it counts: with timeoutMs 5000 and a lookup of 1200 ms, the
  // first address gets at most 3800 ms.
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> addresses;
  const int32_t resolved = LookUp(host, timeoutMs, &addresses, failure);
  if (resolved < 0) return resolved;
  // Stands when the address list is empty, giving -ETIMEDOUT and Unreachable.
  int err = ETIMEDOUT;
  for (const std::string& address : addresses) {
    const uint32_t elapsed = MsSince(start);
    // Tested before the subtraction below, which is unsigned and would wrap to a huge wait.
    if (elapsed >= timeoutMs) {
      err = ETIMEDOUT;
      break;
    }
    socket_ = ConnectAddress(address, port, timeoutMs - elapsed, &err);
    if (socket_ != kNoSocket) break;
  }
  // err holds the last attempt's error, so those of earlier addresses are not reported.
  if (socket_ == kNoSocket) {
    *failure = FailureOf(err);
    return -err;
  }
  acknowledgeError_ = AcknowledgeAtOnce();
  return 1;
}
