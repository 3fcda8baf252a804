/*
 * Builds a throwaway TLS identity for the test server: a self-signed P-256 CA, and a leaf
 * certificate for localhost signed by it. Both are valid from an hour in the past to seven days
 * ahead. The CA is written as PEM to the given path for clients to trust, and the leaf with its
 * key goes into a new server SSL_CTX. Each step goes through check(), which throws on failure.
 */
#include "test_tls.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace sablo::test {

namespace {

using PkeyPtr = base::Owned<EVP_PKEY, EVP_PKEY_free>;
using X509Ptr = base::Owned<X509, X509_free>;
using ExtPtr = base::Owned<X509_EXTENSION, X509_EXTENSION_free>;
using FilePtr = base::Owned<FILE, fclose>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test TLS set-up failed: ") + what);
}

// The context names issuer and subject so that the "hash" and "keyid" values can be computed from
// their keys. The extension is appended after any existing ones.
void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  check(ext && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

// With issuer null, the certificate is a self-signed CA that signs with its own key. Otherwise it
// is signed with issuer_key and takes issuer's subject as its issuer name.
X509Ptr make_cert(EVP_PKEY* key, const char* common_name, long serial, X509* issuer, EVP_PKEY* issuer_key) {
  X509Ptr cert(X509_new());
  check(cert != nullptr, "X509_new");
  // Version value 2 means X.509 v3, the version that carries extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Backdating by an hour keeps small clock differences from making the certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  bool is_ca = issuer == nullptr;
  X509* signer = is_ca ? cert.get() : issuer;
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  add_ext(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (is_ca) {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_ext(cert.get(), signer, NID_authority_key_identifier, "keyid");
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_ext(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // Covers localhost, any single label under mv.localhost, and the loopback address that
    // base_url uses.
    add_ext(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,DNS:*.mv.localhost,IP:127.0.0.1");
  }
  check(X509_sign(cert.get(), is_ca ? key : issuer_key, EVP_sha256()) > 0, "X509_sign");
  return cert;
}

}  // namespace

SslCtxPtr make_test_server_context(const std::filesystem::path& ca_file) {
  PkeyPtr ca_key(EVP_EC_gen("P-256"));
  PkeyPtr leaf_key(EVP_EC_gen("P-256"));
  check(ca_key && leaf_key, "EVP_EC_gen");
  X509Ptr ca = make_cert(ca_key.get(), "Sablo Test CA", 1, nullptr, nullptr);
  X509Ptr leaf = make_cert(leaf_key.get(), "localhost", 2, ca.get(), ca_key.get());

  // Resetting closes the file before the context is built, so the PEM is complete on disk when
  // this returns.
  FilePtr out(std::fopen(ca_file.c_str(), "w"));
  check(out && PEM_write_X509(out.get(), ca.get()) == 1, "writing the CA file");
  out.reset();

  SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
  check(ctx != nullptr, "SSL_CTX_new");
  check(SSL_CTX_use_certificate(ctx.get(), leaf.get()) == 1, "server certificate");
  check(SSL_CTX_use_PrivateKey(ctx.get(), leaf_key.get()) == 1, "server key");
  // The context takes its own references to the leaf and its key, so the local owners can free
  // theirs on return.
  return ctx;
}

}  // namespace sablo::test
