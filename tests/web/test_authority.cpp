/*
 * Builds a two-certificate chain by running the openssl program: a self-signed authority, then a
 * key and signing request for the server, then the server certificate signed by the authority. The
 * steps hand their results on as files in one folder, so their order matters, and the first
 * failure leaves its message in error_ and ends the constructor. TrustedAuthority changes the
 * default TLS configuration of the whole process and puts the saved one back when it is destroyed.
 */
#include "test_authority.h"

#include <QFile>
#include <QProcess>

namespace {

// A file that cannot be opened gives no bytes, which parse to a null certificate or key, so the
// isNull checks in the constructor report it.
QByteArray ReadAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TestAuthority::TestAuthority(const std::string& folder) : folder_(folder + "/") {
  {
    // The block closes the file, and so flushes it, before openssl reads it through -extfile.
    QFile extensions(QString::fromStdString(folder_ + "server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
      error_ = "cannot write " + folder_ + "server.ext";
      return;
    }
    extensions.write(
        "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
        "basicConstraints=CA:FALSE\n"
        "keyUsage=critical,digitalSignature,keyEncipherment\n"
        "extendedKeyUsage=serverAuth\n");
  }
  const QString dir = QString::fromStdString(folder_);
  // With -nodes the keys are written without a passphrase, so openssl does not stop to ask for
  // one.
  const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  if (!Run(QStringList{"req", "-x509"} + ec +
           QStringList{"-keyout", dir + "ca.key", "-out", dir + "ca.crt", "-days", "2", "-subj",
                       "/CN=OrvaBSL Test Authority", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                       "keyUsage=critical,keyCertSign,cRLSign"}) ||
      !Run(QStringList{"req"} + ec +
           QStringList{"-keyout", dir + "server.key", "-out", dir + "server.csr", "-subj", "/CN=127.0.0.1"}) ||
      !Run({"x509", "-req", "-in", dir + "server.csr", "-CA", dir + "ca.crt", "-CAkey", dir + "ca.key",
            "-CAcreateserial", "-out", dir + "server.crt", "-days", "2", "-extfile", dir + "server.ext"})) {
    return;
  }
  authority_ = QSslCertificate(ReadAll(folder_ + "ca.crt"));
  server_.certificate = QSslCertificate(ReadAll(folder_ + "server.crt"));
  server_.key = QSslKey(ReadAll(folder_ + "server.key"), QSsl::Ec);
  if (authority_.isNull() || server_.certificate.isNull() || server_.key.isNull()) error_ = "unreadable certificates";
}

bool TestAuthority::Run(const QStringList& arguments) {
  QProcess openssl;
  openssl.start("openssl", arguments);
  if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
    error_ = "openssl " + arguments.join(' ').toStdString() + ": " + openssl.readAllStandardError().toStdString() +
             openssl.errorString().toStdString();
    return false;
  }
  return true;
}

TrustedAuthority::TrustedAuthority(const QSslCertificate& authority)
    : saved_(QSslConfiguration::defaultConfiguration()) {
  QSslConfiguration trusting = saved_;
  trusting.addCaCertificate(authority);
  QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustedAuthority::~TrustedAuthority() { QSslConfiguration::setDefaultConfiguration(saved_); }
