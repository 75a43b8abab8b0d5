#include "web_client.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

#include "orva_log.h"
#include "timing.h"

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

int StatusOf(const QNetworkReply* reply) {
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// A redirection the client follows: its own answer is not the one asked for.
bool IsRedirect(const QNetworkReply* reply) {
  const int status = StatusOf(reply);
  return status >= 300 && status < 400 && reply->hasRawHeader("Location");
}

std::string StatusError(const QNetworkReply* reply) {
  return "the service answered with status " + std::to_string(StatusOf(reply)) + " " +
         reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
}

}  // namespace

bool IsServiceUrl(const std::string& url) {
  const QUrl service(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = service.scheme().toLower();
  return service.isValid() && (scheme == "http" || scheme == "https") && !service.host().isEmpty();
}

WebClient::WebClient(OrvaLog* log, WebTimeLimits times) : log_(log), times_(times) {}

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
  return request;
}

WebReply WebClient::Refuse(const std::string& path, const std::string& error) {
  if (log_) log_->LogPrint(kLogFailure, kLogTag, "Request for %s failed: %s", path.c_str(), error.c_str());
  return WebReply{false, {}, error};
}

WebReply WebClient::Get(const std::string& path, size_t answerMax, WebWorkListener* listener) {
  if (service_.isEmpty()) return Refuse(path, "no web service is set");
  return Wait(manager_.get(Request(path)), answerMax, listener);
}

WebReply WebClient::Post(const std::string& path, QHttpMultiPart* body, size_t answerMax, WebWorkListener* listener) {
  if (service_.isEmpty()) {
    delete body;
    return Refuse(path, "no web service is set");
  }
  QNetworkReply* reply = manager_.post(Request(path), body);
  body->setParent(reply);
  return Wait(reply, answerMax, listener);
}

WebReply WebClient::Wait(QNetworkReply* reply, size_t answerMax, WebWorkListener* listener) {
  const std::string path = reply->request().url().path().toStdString();
  WebAnswerGuard guard(answerMax, times_, DSMilliseconds());
  // The client buffers no more of the answer than the guard takes.
  reply->setReadBufferSize(static_cast<qint64>(std::max<size_t>(answerMax, 1)));
  WorkTracker upload(listener, WebWorkMode::Write);
  WorkTracker download(listener, WebWorkMode::Read);
  // The guard has what it needs and the connection was closed for it.
  bool satisfied = false;
  WebLimitHit hit = WebLimitHit::None;
  const auto moved = [&guard] { guard.Moved(DSMilliseconds()); };
  const auto enough = [&satisfied, reply] {
    satisfied = true;
    reply->abort();
  };

  QObject::connect(reply, &QNetworkReply::uploadProgress, [&upload, &moved](qint64 done, qint64 total) {
    moved();
    upload.Step(done, total);
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, [&download, &moved](qint64 done, qint64 total) {
    moved();
    download.Step(done, total);
  });
  // The head of the final answer: a request that needs its status alone is done.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] {
    moved();
    if (!satisfied && !IsRedirect(reply) && guard.Wanted() == 0) enough();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, [&] {
    if (satisfied) return;
    if (guard.Wanted() == 0 || !guard.Take(reply->read(static_cast<qint64>(guard.Wanted())).toStdString(),
                                           DSMilliseconds())) {
      enough();
    }
  });

  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [&] {
    const uint32_t now = DSMilliseconds();
    hit = guard.Expired(now);
    if (hit != WebLimitHit::None) {
      reply->abort();
      return;
    }
    limit.start(static_cast<int>(guard.UntilNextLimit(now)));
  });
  limit.start(static_cast<int>(guard.UntilNextLimit(DSMilliseconds())));

  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  limit.stop();
  // The trackers outlive no signal of the reply.
  reply->disconnect();
  upload.Finish();
  download.Finish();
  if (!satisfied && hit == WebLimitHit::None && reply->isOpen() && guard.Wanted() > 0) {
    guard.Take(reply->read(static_cast<qint64>(guard.Wanted())).toStdString(), DSMilliseconds());
  }

  WebReply result;
  if (hit != WebLimitHit::None) {
    result = Refuse(path, WebLimitError(hit, times_));
  } else if (satisfied) {
    const int status = StatusOf(reply);
    result = status >= 200 && status < 300 ? WebReply{true, guard.body(), {}} : Refuse(path, StatusError(reply));
  } else if (reply->error() == QNetworkReply::NoError) {
    result = WebReply{true, guard.body(), {}};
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
