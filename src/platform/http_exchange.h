// One HTTP request over the system's HTTP facility (QtNetwork on Linux,
// WinHTTP on Windows), as bytes: the caller gives the method, the URL, the
// headers and the body, and hears of each step through a watcher that also
// decides how much of the answer's body is read and how long the request may
// wait. Redirects are followed, never from https to plain http; https
// answers pass the system's certificate checks. A request waits for its
// answer in the calling thread, which keeps its events going meanwhile: Qt's
// event loop runs on Linux; on Windows the system's calls run on a thread of
// the request's own while the calling thread runs the watcher's Wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;     // an absolute http or https URL
  std::vector<HttpHeader> headers;
  std::string body;
};

// What a running request tells its caller. Every call is made in the
// calling thread while the request runs.
class HttpWatcher {
 public:
  virtual ~HttpWatcher() = default;
  // Bytes of the request's body sent so far, of `total`.
  virtual void Sent(int64_t done, int64_t total) = 0;
  // The final answer's status arrived (not a redirection's).
  virtual void Head(int status) = 0;
  // Bytes of the answer's body to read next; 0 once the caller has all it
  // needs: the exchange then reads no more and closes the connection.
  virtual size_t Wanted() const = 0;
  // Bytes of the answer's body received so far, of `total` (-1 when the
  // answer gives no length).
  virtual void Loaded(int64_t done, int64_t total) = 0;
  // A piece of the answer's body, at most what Wanted asked for.
  virtual void Body(std::string_view piece) = 0;
  // Milliseconds the request may wait for its next transfer before the
  // exchange asks again; 0 ends the request at once (timedOut).
  virtual uint32_t Patience() = 0;
  // The request waits on a thread of its own: the calling thread may run its
  // events for at most `ms` (returning early is fine). Not called where the
  // system's facility runs the calling thread's event loop itself.
  virtual void Wait(uint32_t ms) = 0;
};

struct HttpOutcome {
  bool answered = false;  // the final answer's status arrived
  int status = 0;
  std::string reason;     // the status line's text
  bool timedOut = false;  // ended because the watcher's patience ran out
  std::string error;      // what went wrong when the request failed
};

class HttpExchange {
 public:
  virtual ~HttpExchange() = default;
  // Runs one request to its end: the whole answer read, the watcher
  // satisfied, a failure, a time-out or Abort. A second request started
  // while one waits (from the events the first lets run) runs to its own end
  // first; the first then goes on.
  virtual HttpOutcome Run(const HttpRequest& request, HttpWatcher& watcher) = 0;
  // Ends every running request of the exchange, which then fails at once;
  // may be called from the watcher's calls and from the events run while a
  // request waits.
  virtual void Abort() = 0;
};

// The system's HTTP facility. Cookies are kept for the exchange's life.
std::unique_ptr<HttpExchange> MakeHttpExchange();
