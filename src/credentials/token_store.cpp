/*
 * Keeps the token in a single Secret Service entry found by one "service" attribute, with an
 * in-process cache guarded by one mutex. get_token asks the store only until a read succeeds;
 * after that, and after any successful set or delete, answers come from the cache. Every call
 * holds the mutex across its blocking Secret Service call. Calls therefore run one at a time, and
 * the cache always matches the last successful read or write.
 */
#include "credentials/token_store.hpp"

#include "base/handles.hpp"

#include <libsecret/secret.h>

#include <mutex>

namespace sablo::credentials {

namespace {

// The one entry that holds the token, found by these attributes.
const SecretSchema* token_schema() {
  // Static, so the pointer handed to libsecret stays valid for every call; the nullptr name ends
  // the attribute list.
  static const SecretSchema schema = {
      "app.moravel.companion.Token",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}
constexpr const char* kServiceAttribute = "moravel";
constexpr const char* kEntryLabel = "Moravel Sablo sign-in";

// The secret text, wiped when released.
using SecretText = base::Owned<gchar, secret_password_free>;

std::unexpected<std::string> storage_error(GError* raw) {
  base::GErrorPtr error(raw);
  return std::unexpected(std::string("credential storage error: ") + (error ? error->message : "unknown failure"));
}

struct Cache {
  std::mutex mutex;
  bool loaded = false;
  std::optional<std::string> token;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> get_token() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  if (c.loaded) return c.token;
  GError* error = nullptr;
  SecretText text(secret_password_lookup_sync(token_schema(), nullptr, &error, "service", kServiceAttribute, nullptr));
  // A failed lookup leaves loaded false, so the next call asks the store again; a missing entry is
  // no error and caches nullopt.
  if (error) return storage_error(error);
  c.token = text ? std::optional<std::string>(text.get()) : std::nullopt;
  c.loaded = true;
  return c.token;
}

std::expected<void, std::string> set_token(const std::string& token) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  GError* error = nullptr;
  if (!secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, kEntryLabel, token.c_str(), nullptr,
                                  &error, "service", kServiceAttribute, nullptr))
    return storage_error(error);
  // The cache changes only after the store succeeded, so a failed store keeps the old value in
  // memory.
  c.token = token;
  c.loaded = true;
  return {};
}

std::expected<void, std::string> delete_token() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  GError* error = nullptr;
  secret_password_clear_sync(token_schema(), nullptr, &error, "service", kServiceAttribute, nullptr);
  if (error) return storage_error(error);
  c.token.reset();
  c.loaded = true;
  return {};
}

}  // namespace sablo::credentials
