// A small HTTP/1.1 server on the loopback interface for the web suites. It
// runs in the test's own thread: it is served while the client under test
// runs the event loop for its request. It records every request and answers
// each path with a canned reply (404 for paths it does not know).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct RecordedRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

struct CannedReply {
  int status = 200;
  QByteArray body;
  bool silent = false;  // read the request and never answer
};

// One part of a multipart/form-data body.
struct FormPart {
  QByteArray name;
  QByteArray fileName;  // empty for a text field
  QByteArray contentType;
  QByteArray body;
};

class LoopbackServer : public QObject {
 public:
  LoopbackServer();

  // "http://127.0.0.1:<port>"
  std::string url() const;
  void answer(const QByteArray& path, CannedReply reply) { replies_[path] = std::move(reply); }

  // Runs for every chunk of a request body that arrives, with the bytes so far.
  std::function<void(qint64 received)> onBodyBytes;

  std::vector<RecordedRequest> requests;

 private:
  void serve(class QTcpSocket* socket);

  QTcpServer server_;
  std::map<QByteArray, CannedReply> replies_;
};

// The parts of a multipart/form-data request, in order; empty when the
// request is not one.
std::vector<FormPart> FormParts(const RecordedRequest& request);

// An address on which nothing listens: a port taken and released again.
std::string ClosedServiceUrl();
