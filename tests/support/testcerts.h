// Throwaway server certificates for the cases about a refused server identity: signed by the
// demo's test CA (or by nobody the client trusts) on the demo server's own key, with the names
// and the validity a case asks for, written where the case says. A second demo server started on
// such a certificate is a server the client must refuse.
#pragma once

#include <demoapi/DemoApi.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDateTime>
#include <QDir>
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

namespace testcerts {

// A certificate's validity is judged by TLS against the system's clock, on both sides of the
// connection, not by the product's calendar: it is the one reading of the system's time here.
inline QDateTime tlsNow() { return QDateTime::currentDateTimeUtc(); }

struct Certificate {
    std::string names = "IP:127.0.0.1,DNS:localhost";  // subjectAltName
    QDateTime notBefore = tlsNow().addDays(-1);
    QDateTime notAfter = tlsNow().addDays(30);
    bool selfSigned = false;  // signed by its own key instead of the test CA
};

// The certificate a case names: "self-signed", "another host", "expired", "not yet valid"; any
// other name gives a valid one.
inline Certificate named(const QString &fault) {
    Certificate c;
    if (fault == QLatin1String("self-signed")) c.selfSigned = true;
    if (fault == QLatin1String("another host")) c.names = "DNS:api.altrove.example";
    if (fault == QLatin1String("expired")) {
        c.notBefore = tlsNow().addDays(-60);
        c.notAfter = tlsNow().addDays(-1);
    }
    if (fault == QLatin1String("not yet valid")) {
        c.notBefore = tlsNow().addDays(1);
        c.notAfter = tlsNow().addDays(60);
    }
    return c;
}

namespace detail {

struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct KeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509 *x) const { X509_free(x); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

inline Key readKey(const std::string &path) {
    Bio in(BIO_new_file(path.c_str(), "r"));
    if (!in) throw std::runtime_error("cannot open " + path);
    Key key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
    if (!key) throw std::runtime_error("cannot read key " + path);
    return key;
}

inline Cert readCert(const std::string &path) {
    Bio in(BIO_new_file(path.c_str(), "r"));
    if (!in) throw std::runtime_error("cannot open " + path);
    Cert cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
    if (!cert) throw std::runtime_error("cannot read certificate " + path);
    return cert;
}

inline void addExtension(X509 *cert, X509V3_CTX *ctx, int nid, const std::string &value) {
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("bad certificate extension " + value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

}  // namespace detail

// Writes a PEM certificate for the demo server's key (demoapi::bundledKeyFile()) to path.
inline void write(const QString &path, const Certificate &certificate = {}) {
    using namespace detail;
    const Key serverKey = readKey(demoapi::bundledKeyFile());
    // The demo CA's key lies beside its certificate: "test-ca.pem" and "test-ca.key".
    const std::string caFile = demoapi::bundledCaFile();
    const Key caKey = certificate.selfSigned ? Key() : readKey(caFile.substr(0, caFile.size() - 4) + ".key");
    const Cert ca = certificate.selfSigned ? Cert() : readCert(demoapi::bundledCaFile());
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), long(QDateTime::currentMSecsSinceEpoch() % 1000000000));
    ASN1_TIME_set(X509_getm_notBefore(cert.get()), time_t(certificate.notBefore.toSecsSinceEpoch()));
    ASN1_TIME_set(X509_getm_notAfter(cert.get()), time_t(certificate.notAfter.toSecsSinceEpoch()));
    X509_set_pubkey(cert.get(), serverKey.get());
    X509_NAME *subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1,
                               -1, 0);
    X509 *issuer = certificate.selfSigned ? cert.get() : ca.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert.get(), nullptr, nullptr, 0);
    addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), &ctx, NID_subject_alt_name, certificate.names);
    if (!X509_sign(cert.get(), certificate.selfSigned ? serverKey.get() : caKey.get(), EVP_sha256()))
        throw std::runtime_error("cannot sign the certificate");
    Bio out(BIO_new_file(path.toStdString().c_str(), "w"));
    if (!out || !PEM_write_bio_X509(out.get(), cert.get())) throw std::runtime_error("cannot write " + path.toStdString());
}

// A second demo server on such a certificate, written into folder; nullptr when it cannot listen.
inline std::unique_ptr<demoapi::DemoApi> serverWith(const Certificate &certificate, const QString &folder) {
    const QString file = QDir(folder).filePath(QStringLiteral("server.pem"));
    write(file, certificate);
    demoapi::Options o;
    o.certFile = file.toStdString();
    o.keyFile = demoapi::bundledKeyFile();
    o.servePictures = false;
    auto server = std::make_unique<demoapi::DemoApi>(o);
    if (server->start() <= 0) return nullptr;
    return server;
}

}  // namespace testcerts
