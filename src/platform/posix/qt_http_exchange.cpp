// The HTTP exchange over QtNetwork: a request runs a nested event loop while
// it is pending, so a window stays alive meanwhile.
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "http_exchange.h"

namespace {

// The event loop needs an application object; a program without one (the
// command line) gets one for as long as its exchange lives.
int gArgc = 1;
char gProgramName[] = "orvabsl-cli";
char* gArgv[] = {gProgramName, nullptr};

int StatusOf(const QNetworkReply* reply) {
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// A redirection the manager follows: its own answer is not the final one.
bool IsRedirect(const QNetworkReply* reply) {
  const int status = StatusOf(reply);
  return status >= 300 && status < 400 && reply->hasRawHeader("Location");
}

class QtHttpExchange : public HttpExchange {
 public:
  QtHttpExchange() {
    if (!QCoreApplication::instance()) application_ = std::make_unique<QCoreApplication>(gArgc, gArgv);
    manager_ = std::make_unique<QNetworkAccessManager>();
  }

  HttpOutcome Run(const HttpRequest& request, HttpWatcher& watcher) override;

  void Abort() override {
    for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) {
      if (!reply->isFinished()) reply->abort();
    }
  }

 private:
  std::unique_ptr<QCoreApplication> application_;
  std::unique_ptr<QNetworkAccessManager> manager_;
};

HttpOutcome QtHttpExchange::Run(const HttpRequest& request, HttpWatcher& watcher) {
  QNetworkRequest qtRequest(QUrl(QString::fromStdString(request.url), QUrl::StrictMode));
  for (const HttpHeader& header : request.headers) {
    qtRequest.setRawHeader(QByteArray::fromStdString(header.name), QByteArray::fromStdString(header.value));
  }
  qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = request.body.empty() && request.method == "GET"
                             ? manager_->get(qtRequest)
                             : manager_->sendCustomRequest(qtRequest, QByteArray::fromStdString(request.method),
                                                           QByteArray::fromStdString(request.body));
  // The manager buffers no more of the answer than the watcher takes.
  reply->setReadBufferSize(static_cast<qint64>(std::max<size_t>(watcher.Wanted(), 1)));

  HttpOutcome outcome;
  bool satisfied = false;  // the watcher has what it needs; the connection was closed for it
  const auto enough = [&satisfied, reply] {
    satisfied = true;
    reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::uploadProgress, [&watcher](qint64 done, qint64 size) {
    watcher.Sent(done, size);
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, [&watcher](qint64 done, qint64 size) {
    watcher.Loaded(done, size);
  });
  // The head of the final answer: a watcher that needs its status alone is done.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] {
    if (satisfied || IsRedirect(reply)) return;
    outcome.answered = true;
    outcome.status = StatusOf(reply);
    outcome.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    watcher.Head(outcome.status);
    if (watcher.Wanted() == 0) enough();
  });
  const auto take = [&] {
    if (satisfied || watcher.Wanted() == 0) return;
    watcher.Body(reply->read(static_cast<qint64>(watcher.Wanted())).toStdString());
  };
  QObject::connect(reply, &QNetworkReply::readyRead, [&] {
    take();
    if (!satisfied && watcher.Wanted() == 0) enough();
  });

  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [&] {
    const uint32_t patience = watcher.Patience();
    if (patience == 0) {
      outcome.timedOut = true;
      reply->abort();
      return;
    }
    limit.start(static_cast<int>(patience));
  });
  const uint32_t patience = watcher.Patience();
  if (patience == 0) {
    outcome.timedOut = true;
    reply->abort();
  } else {
    limit.start(static_cast<int>(patience));
  }

  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  limit.stop();
  // The lambdas above outlive no signal of the reply.
  reply->disconnect();
  if (!satisfied && !outcome.timedOut && reply->isOpen()) take();
  if (!satisfied && !outcome.timedOut && reply->error() != QNetworkReply::NoError &&
      !(outcome.answered && reply->error() > QNetworkReply::UnknownProxyError)) {
    outcome.error = reply->errorString().toStdString();
  }
  reply->deleteLater();
  return outcome;
}

}  // namespace

std::unique_ptr<HttpExchange> MakeHttpExchange() { return std::make_unique<QtHttpExchange>(); }
