// The HTTP client of the web services. A request runs the event loop while
// it is pending, so the window stays alive, and ends after a time without
// any transfer.
#pragma once

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <string>

class QHttpMultiPart;
class QNetworkReply;
class OrvaLog;

// How long a request may go without sending or receiving anything.
constexpr int kWebTransferTimeoutMs = 30000;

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
  std::string body;   // the reply's body
  std::string error;  // what went wrong when not ok
};

// An http or https URL with a host: what a service may be.
bool IsServiceUrl(const std::string& url);

class WebClient {
 public:
  // `log` receives a level-1 line for every failed request; it may be null.
  explicit WebClient(OrvaLog* log = nullptr, int timeoutMs = kWebTransferTimeoutMs);

  // The service every path is requested from: an http or https URL with a
  // host. Returns false (and keeps no service) for anything else.
  bool SetService(const std::string& url);

  WebReply Get(const std::string& path, WebWorkListener* listener = nullptr);
  // Posts a multipart form; the body is released when the request ends.
  WebReply Post(const std::string& path, QHttpMultiPart* body, WebWorkListener* listener = nullptr);

  // Closes the connections of the pending requests; each then fails.
  void Abort();

 private:
  WebReply Wait(QNetworkReply* reply, WebWorkListener* listener);
  QNetworkRequest Request(const std::string& path) const;
  WebReply Refuse(const std::string& path, const std::string& error);

  OrvaLog* log_;
  int timeoutMs_;
  QUrl service_;
  QNetworkAccessManager manager_;
};
