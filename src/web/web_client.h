// The HTTP client of the web services. A request runs the event loop while
// it is pending, so the window stays alive; it reads only what its caller
// needs of the answer and ends at the limits of web_limits.h.
#pragma once

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <string>

#include "web_limits.h"

class QHttpMultiPart;
class QNetworkReply;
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

// An http or https URL with a host: what a service may be.
bool IsServiceUrl(const std::string& url);

class WebClient {
 public:
  // `log` receives a level-1 line for every failed request; it may be null.
  // `times` may be shortened by tests.
  explicit WebClient(OrvaLog* log = nullptr, WebTimeLimits times = {});

  // The service every path is requested from: an http or https URL with a
  // host. Returns false (and keeps no service) for anything else.
  bool SetService(const std::string& url);

  // Requests `path`, reading at most `answerMax` bytes of the answer's body
  // (kStatusOnly: none, the status decides); the connection is closed once
  // they are read.
  WebReply Get(const std::string& path, size_t answerMax, WebWorkListener* listener = nullptr);
  // Posts a multipart form, reading at most `answerMax` bytes of the reply;
  // the body is released when the request ends.
  WebReply Post(const std::string& path, QHttpMultiPart* body, size_t answerMax,
                WebWorkListener* listener = nullptr);

  // Closes the connections of the pending requests; each then fails.
  void Abort();

 private:
  WebReply Wait(QNetworkReply* reply, size_t answerMax, WebWorkListener* listener);
  QNetworkRequest Request(const std::string& path) const;
  WebReply Refuse(const std::string& path, const std::string& error);

  OrvaLog* log_;
  WebTimeLimits times_;
  QUrl service_;
  QNetworkAccessManager manager_;
};
