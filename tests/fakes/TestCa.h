#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace Tarnwick::Testing {

// A certificate with its private key. Copies share the same OpenSSL objects.
struct IssuedCertificate
{
    std::shared_ptr<X509> certificate;
    std::shared_ptr<EVP_PKEY> key;

    X509 *Certificate() const { return certificate.get(); }
    EVP_PKEY *Key() const { return key.get(); }
    QByteArray Pem() const;
};

// A certificate authority made once per test process, so loopback fakes can serve real TLS that
// the program under test accepts only because it is told to trust this authority (never by
// ignoring TLS errors). Everything here is safe to call from any thread.
class TestCa
{
public:
    // The authority's certificate, for HttpClientOptions::trustedRoots.
    static QByteArray CaPem();
    static QList<QSslCertificate> TrustedRoots();

    // The server certificate for "localhost" and 127.0.0.1, signed by the authority, and its key.
    // The pointers live as long as the process; httplib::SSLServer takes its own references.
    static X509 *ServerCertificate();
    static EVP_PKEY *ServerKey();
    static const IssuedCertificate &Server();

    // A new server certificate signed by the authority for exactly these names and addresses
    // (for example only "other.test", to see a host-name mismatch refused).
    static IssuedCertificate Issue(const QStringList &dnsNames, const QStringList &ipAddresses = {});

    // A self-signed certificate for "localhost" and 127.0.0.1 that no trusted root vouches for.
    static IssuedCertificate Untrusted();
};

} // namespace Tarnwick::Testing
