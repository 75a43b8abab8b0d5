// The HTTP client of the web services, over the system's HTTP exchange
// (http_exchange.h). It sends the services' headers, reads only what its
// caller needs of the answer and ends at the limits of web_limits.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "http_exchange.h"
#include "multipart_form.h"
#include "service_url.h"
#include "web_limits.h"

class OrvaLog;

enum class WebWorkMode { Read, Write };

// Progress of a request: the reply's download (Read) and the body's upload (Write).
class WebWorkListener {
 public:
  virtual ~WebWorkListener() = default;
  virtual void HTTPWorkBegin(WebWorkMode mode, int64_t expected) = 0;
  virtual void HTTPWork(WebWorkMode mode, int64_t done) = 0;
  virtual void HTTPWorkEnd(WebWorkMode mode) = 0;
};

struct WebReply {
  bool ok = false;
  std::string body;   // the reply's body, at most what the request asked for
  std::string error;  // what went wrong when not ok
};

class WebClient {
 public:
  // `log` receives a level-1 line for every failed request; it may be null.
  // `times` may be shortened by tests.
  explicit WebClient(OrvaLog* log = nullptr, WebTimeLimits times = {});
  // The same over another exchange (a test's).
  WebClient(std::unique_ptr<HttpExchange> exchange, OrvaLog* log, WebTimeLimits times);

  // The service every path is requested from: an http or https URL with a
  // host. Returns false (and keeps no service) for anything else.
  bool SetService(const std::string& url);

  // Requests `path`, reading at most `answerMax` bytes of the answer's body
  // (kStatusOnly: none, the status decides); the connection is closed once
  // they are read.
  WebReply Get(const std::string& path, size_t answerMax, WebWorkListener* listener = nullptr);
  // Posts a multipart form, reading at most `answerMax` bytes of the reply.
  WebReply Post(const std::string& path, EncodedForm form, size_t answerMax, WebWorkListener* listener = nullptr);

  // Closes the connection of the pending request; it then fails.
  void Abort();

 private:
  WebReply Send(HttpRequest request, const std::string& path, size_t answerMax, WebWorkListener* listener);
  WebReply Refuse(const std::string& path, const std::string& error);

  std::unique_ptr<HttpExchange> exchange_;
  OrvaLog* log_;
  WebTimeLimits times_;
  std::string origin_;  // the service's scheme, host and port; "" for none
};
