// A certificate authority made for one test with the openssl program, the
// certificate it signed for a server on 127.0.0.1, and the client's trust
// in it for as long as a TrustedAuthority lives.
#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <string>

#include "loopback_server.h"

class TestAuthority {
 public:
  // Makes the keys and certificates in `folder`; error() says what failed.
  explicit TestAuthority(const std::string& folder);

  const std::string& error() const { return error_; }
  const QSslCertificate& certificate() const { return authority_; }
  // What the server shows: a certificate for 127.0.0.1 signed by the authority.
  const TlsIdentity& server() const { return server_; }

 private:
  bool Run(const QStringList& arguments);

  std::string folder_;
  std::string error_;
  QSslCertificate authority_;
  TlsIdentity server_;
};

// The clients made while it lives trust the authority beside the system's own.
class TrustedAuthority {
 public:
  explicit TrustedAuthority(const QSslCertificate& authority);
  ~TrustedAuthority();
  TrustedAuthority(const TrustedAuthority&) = delete;
  TrustedAuthority& operator=(const TrustedAuthority&) = delete;

 private:
  QSslConfiguration saved_;
};
