#include "fakes/TestCa.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string>

namespace Tarnwick::Testing {

namespace {

[[noreturn]] void Fail(const char *doing)
{
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    throw std::runtime_error(std::string("test CA: ") + doing + ": " + text);
}

std::shared_ptr<EVP_PKEY> NewKey()
{
    // P-256 keys are made in microseconds, where RSA would slow every test process down.
    EVP_PKEY *key = EVP_EC_gen("P-256");
    if (!key)
        Fail("key generation");
    return {key, EVP_PKEY_free};
}

void AddExtension(X509 *certificate, X509 *issuer, int nid, const std::string &value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension)
        Fail("extension");
    const int added = X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    if (!added)
        Fail("adding an extension");
}

// Signs a new certificate for `key`; `issuer` null makes it self-signed.
std::shared_ptr<X509> NewCertificate(const std::string &commonName, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey,
                                     bool authority, const std::string &subjectAltNames)
{
    std::shared_ptr<X509> owned(X509_new(), X509_free);
    X509 *certificate = owned.get();
    if (!certificate || !X509_set_version(certificate, X509_VERSION_3))
        Fail("certificate");

    // A random serial: every issued certificate is distinct, so no TLS session or cache mixes them up.
    BIGNUM *serial = BN_new();
    if (!serial || !BN_rand(serial, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) ||
        !BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate))) {
        BN_free(serial);
        Fail("serial number");
    }
    BN_free(serial);

    // Valid from an hour ago (clock skew) for a day: long enough for any test run, no longer.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);

    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Tarnwick tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName.c_str()),
                               -1, -1, 0);
    X509 *signer = issuer ? issuer : certificate;
    if (!X509_set_issuer_name(certificate, X509_get_subject_name(signer)) || !X509_set_pubkey(certificate, key))
        Fail("names");

    if (authority) {
        AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        AddExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(certificate, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
    }
    AddExtension(certificate, signer, NID_subject_key_identifier, "hash");
    if (issuer)
        AddExtension(certificate, signer, NID_authority_key_identifier, "keyid:always");
    if (!subjectAltNames.empty())
        AddExtension(certificate, signer, NID_subject_alt_name, subjectAltNames);

    if (!X509_sign(certificate, issuerKey ? issuerKey : key, EVP_sha256()))
        Fail("signing");
    return owned;
}

std::string AltNames(const QStringList &dnsNames, const QStringList &ipAddresses)
{
    QStringList parts;
    for (const QString &name : dnsNames)
        parts << QStringLiteral("DNS:") + name;
    for (const QString &address : ipAddresses)
        parts << QStringLiteral("IP:") + address;
    return parts.join(QLatin1Char(',')).toStdString();
}

struct Authority
{
    IssuedCertificate root;
    IssuedCertificate server;
    QByteArray pem;
    QList<QSslCertificate> roots;
};

// Made on first use; a function-local static is initialised once even with racing threads.
const Authority &TheAuthority()
{
    static const Authority authority = [] {
        Authority made;
        made.root.key = NewKey();
        made.root.certificate =
            NewCertificate("Tarnwick Test Root", made.root.Key(), nullptr, nullptr, true, std::string());
        made.pem = made.root.Pem();
        made.roots = QSslCertificate::fromData(made.pem, QSsl::Pem);
        made.server.key = NewKey();
        made.server.certificate = NewCertificate("localhost", made.server.Key(), made.root.Certificate(),
                                                 made.root.Key(), false, "DNS:localhost,IP:127.0.0.1");
        return made;
    }();
    return authority;
}

} // namespace

QByteArray IssuedCertificate::Pem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    if (!bio || !PEM_write_bio_X509(bio, certificate.get())) {
        BIO_free(bio);
        Fail("PEM");
    }
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    return pem;
}

QByteArray TestCa::CaPem()
{
    return TheAuthority().pem;
}

QList<QSslCertificate> TestCa::TrustedRoots()
{
    return TheAuthority().roots;
}

X509 *TestCa::ServerCertificate()
{
    return TheAuthority().server.Certificate();
}

EVP_PKEY *TestCa::ServerKey()
{
    return TheAuthority().server.Key();
}

const IssuedCertificate &TestCa::Server()
{
    return TheAuthority().server;
}

IssuedCertificate TestCa::Issue(const QStringList &dnsNames, const QStringList &ipAddresses)
{
    const Authority &authority = TheAuthority();
    IssuedCertificate issued;
    issued.key = NewKey();
    const std::string commonName = dnsNames.isEmpty() ? std::string("test server") : dnsNames.first().toStdString();
    issued.certificate = NewCertificate(commonName, issued.Key(), authority.root.Certificate(), authority.root.Key(),
                                        false, AltNames(dnsNames, ipAddresses));
    return issued;
}

IssuedCertificate TestCa::Untrusted()
{
    IssuedCertificate issued;
    issued.key = NewKey();
    issued.certificate =
        NewCertificate("localhost", issued.Key(), nullptr, nullptr, false, "DNS:localhost,IP:127.0.0.1");
    return issued;
}

} // namespace Tarnwick::Testing
