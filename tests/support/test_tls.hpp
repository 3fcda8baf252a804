#pragma once
// A throw-away PKI for TLS tests: a CA and a server certificate for 127.0.0.1, localhost and the
// development hosts below mv.localhost.

#include "base/handles.hpp"

#include <openssl/ssl.h>

#include <filesystem>

namespace sablo::test {

using SslCtxPtr = base::Owned<SSL_CTX, SSL_CTX_free>;

// Writes the CA certificate as PEM to ca_file and returns a server context holding the leaf and its key.
[[nodiscard]] SslCtxPtr make_test_server_context(const std::filesystem::path& ca_file);

}  // namespace sablo::test
