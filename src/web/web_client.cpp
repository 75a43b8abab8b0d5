#include "web_client.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "orva_log.h"

namespace {

constexpr const char* kLogTag = "OrvaWeb";

// Reports the begin, the steps and the end of one direction of a transfer.
class WorkTracker {
 public:
  WorkTracker(WebWorkListener* listener, WebWorkMode mode) : listener_(listener), mode_(mode) {}
  ~WorkTracker() { Finish(); }

  void Step(qint64 done, qint64 total) {
    if (!listener_) return;
    if (!begun_) {
      if (total <= 0) return;  // nothing known to transfer yet
      begun_ = true;
      listener_->HTTPWorkBegin(mode_, total);
    }
    listener_->HTTPWork(mode_, done);
    if (done >= total) Finish();
  }

  void Finish() {
    if (begun_ && !ended_) {
      ended_ = true;
      listener_->HTTPWorkEnd(mode_);
    }
  }

 private:
  WebWorkListener* listener_;
  WebWorkMode mode_;
  bool begun_ = false;
  bool ended_ = false;
};

}  // namespace

bool IsServiceUrl(const std::string& url) {
  const QUrl service(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = service.scheme().toLower();
  return service.isValid() && (scheme == "http" || scheme == "https") && !service.host().isEmpty();
}

WebClient::WebClient(OrvaLog* log, int timeoutMs) : log_(log), timeoutMs_(timeoutMs) {}

bool WebClient::SetService(const std::string& url) {
  const bool usable = IsServiceUrl(url);
  service_ = usable ? QUrl(QString::fromStdString(url), QUrl::StrictMode) : QUrl();
  return usable;
}

QNetworkRequest WebClient::Request(const std::string& path) const {
  QUrl url = service_;
  url.setPath(QString::fromStdString(path));
  QNetworkRequest request(url);
  request.setRawHeader("Accept", "text/html, */*");
  request.setHeader(QNetworkRequest::UserAgentHeader, "Mozilla/3.0 (compatible; Indy Library)");
  // Redirects are followed, but never from https to plain http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(timeoutMs_);
  return request;
}

WebReply WebClient::Refuse(const std::string& path, const std::string& error) {
  if (log_) log_->LogPrint(kLogFailure, kLogTag, "Request for %s failed: %s", path.c_str(), error.c_str());
  return WebReply{false, {}, error};
}

WebReply WebClient::Get(const std::string& path, WebWorkListener* listener) {
  if (service_.isEmpty()) return Refuse(path, "no web service is set");
  return Wait(manager_.get(Request(path)), listener);
}

WebReply WebClient::Post(const std::string& path, QHttpMultiPart* body, WebWorkListener* listener) {
  if (service_.isEmpty()) {
    delete body;
    return Refuse(path, "no web service is set");
  }
  QNetworkReply* reply = manager_.post(Request(path), body);
  body->setParent(reply);
  return Wait(reply, listener);
}

WebReply WebClient::Wait(QNetworkReply* reply, WebWorkListener* listener) {
  const std::string path = reply->request().url().path().toStdString();
  WorkTracker upload(listener, WebWorkMode::Write);
  WorkTracker download(listener, WebWorkMode::Read);
  QObject::connect(reply, &QNetworkReply::uploadProgress, [&upload](qint64 done, qint64 total) { upload.Step(done, total); });
  QObject::connect(reply, &QNetworkReply::downloadProgress,
                   [&download](qint64 done, qint64 total) { download.Step(done, total); });

  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  // The trackers outlive no signal of the reply.
  reply->disconnect();
  upload.Finish();
  download.Finish();

  WebReply result;
  if (reply->isOpen()) result.body = reply->readAll().toStdString();
  if (reply->error() == QNetworkReply::NoError) {
    result.ok = true;
  } else {
    result = Refuse(path, reply->errorString().toStdString());
  }
  reply->deleteLater();
  return result;
}

void WebClient::Abort() {
  for (QNetworkReply* reply : manager_.findChildren<QNetworkReply*>()) {
    if (!reply->isFinished()) reply->abort();
  }
}
