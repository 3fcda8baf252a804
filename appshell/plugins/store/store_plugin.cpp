/*
 * Keeps named JSON key-value stores open for the page and runs the store commands on them. load
 * validates the name, reads the file under the app data folder once and records the StoreFile in
 * the shared OpenStores state. Later loads and get_store reuse that in-memory content and hand
 * back a resource id from rid_for. The key commands go through on_store, which resolves the id,
 * takes the store's lock and runs a body on the content, so each command sees and changes the
 * content as a whole. reload replaces the content from disk, and save hands the file to
 * StoreFile::save.
 */
#include "appshell/plugins/store.hpp"

#include "../arguments.hpp"
#include "store_file.hpp"

#include <map>

namespace appshell {

namespace {

using store::StoreFile;
using Json = nlohmann::json;
using Result = std::expected<Json, std::string>;

// Open stores by name, so that opening a name again shares its content.
struct OpenStores {
  // Filled by load. A store stays here after the page closes its resource id, which is why rid_for
  // may add a fresh id for the same StoreFile.
  std::map<std::string, std::shared_ptr<StoreFile>, std::less<>> by_name;
  // The last resource id given out for each name; it is stale once the page closes that resource.
  std::map<std::string, ResourceTable::Id, std::less<>> rid_by_name;
};

// The page's number for this store: the one it already holds, or a new one when it closed that.
ResourceTable::Id rid_for(App& app, OpenStores& open, const std::string& name) {
  auto known = open.rid_by_name.find(name);
  // The id is reused only while the resource table still maps it to this very StoreFile; a closed
  // id falls through to adding a new one. Callers must have put the name into by_name first,
  // because operator[] would otherwise insert an empty pointer.
  if (known != open.rid_by_name.end() && app.resources().get<StoreFile>(known->second) == open.by_name[name])
    return known->second;
  auto rid = app.resources().add(open.by_name[name]);
  open.rid_by_name[name] = rid;
  return rid;
}

Result load(App& app, const Json& args) {
  auto name = text_arg(args, "path");
  if (!name) return std::unexpected(name.error());
  // The name is validated before any lookup or path join; a rejected name fails the command with
  // the checker's message.
  if (auto valid = store::check_store_name(*name); !valid) return std::unexpected(valid.error());
  auto& open = app.state<OpenStores>();
  // A name that is already open is not read from disk again, so a second load shares the first
  // one's unsaved changes.
  if (!open.by_name.contains(*name)) {
    auto folder = app.app_data_dir();
    if (!folder) return std::unexpected(folder.error());
    auto path = *folder / *name;
    // A file that does not parse stays untouched: the store is not opened, so nothing can save over it.
    auto content = store::read_store_file(path);
    if (!content) return std::unexpected(content.error());
    open.by_name.emplace(*name, std::make_shared<StoreFile>(path, std::move(*content)));
  }
  return rid_for(app, open, *name);
}

Result get_store(App& app, const Json& args) {
  auto name = text_arg(args, "path");
  if (!name) return std::unexpected(name.error());
  auto& open = app.state<OpenStores>();
  // An unopened store answers null rather than an error, and nothing is read from disk. The name
  // needs no check here, because only names that load accepted can be found.
  if (!open.by_name.contains(*name)) return nullptr;
  return rid_for(app, open, *name);
}

Result reload(StoreFile& file) {
  // The file is read before the lock is taken, so a slow or failing read leaves the content and
  // its users untouched; only the swap runs under the lock.
  auto content = store::read_store_file(file.path());
  if (!content) return std::unexpected(content.error());
  auto held = file.lock();
  file.content() = std::move(*content);
  return nullptr;
}

// A command on an open store: finds it by "rid" and runs the body under its lock.
using StoreBody = std::function<Result(Json& content, const Json& args)>;

Command on_store(StoreBody body) {
  return [body = std::move(body)](App& app, Invoke& invoke, const auto&) {
    auto file = resource_arg<StoreFile>(app, invoke.args);
    if (!file) return invoke.responder.reject(file.error());
    // The lock is held while the body runs and while its result is settled, so commands on the
    // same store do not interleave.
    auto held = (*file)->lock();
    settle(invoke.responder, body((*file)->content(), invoke.args));
  };
}

Result with_key(const Json& args, const std::function<Result(const std::string&)>& body) {
  // Rejects with text_arg's error when "key" is missing or is not text, before the body runs.
  auto key = text_arg(args, "key");
  if (!key) return std::unexpected(key.error());
  return body(*key);
}

}  // namespace

Plugin make_store_plugin() {
  Plugin plugin{.name = "store",
                .setup = [](App& app) -> std::expected<void, std::string> {
                  app.manage<OpenStores>();
                  return {};
                },
                .on_event = nullptr,
                .commands = {}};
  auto& c = plugin.commands;
  c["load"] = [](App& app, Invoke& invoke, const auto&) { settle(invoke.responder, load(app, invoke.args)); };
  c["get_store"] = [](App& app, Invoke& invoke, const auto&) { settle(invoke.responder, get_store(app, invoke.args)); };
  c["get"] = on_store([](Json& content, const Json& args) {
    return with_key(args, [&](const std::string& key) -> Result {
      auto it = content.find(key);
      // The [value, found] pair lets the page tell a stored null from a missing key. With {"a":
      // null}, "a" gives [null, true] and "b" gives [null, false].
      return it == content.end() ? Json::array({nullptr, false}) : Json::array({*it, true});
    });
  });
  c["set"] = on_store([](Json& content, const Json& args) {
    return with_key(args, [&](const std::string& key) -> Result {
      // A missing "value" stores JSON null rather than failing.
      content[key] = args.value("value", Json());
      return nullptr;
    });
  });
  c["has"] = on_store([](Json& content, const Json& args) {
    return with_key(args, [&](const std::string& key) -> Result { return content.contains(key); });
  });
  c["delete"] = on_store([](Json& content, const Json& args) {
    // True only when a key was actually removed.
    return with_key(args, [&](const std::string& key) -> Result { return content.erase(key) > 0; });
  });
  // There are no default values, so a reset empties the store like a clear.
  for (const char* name : {"clear", "reset"}) {
    c[name] = on_store([](Json& content, const Json&) -> Result {
      content = Json::object();
      return nullptr;
    });
  }
  c["keys"] = on_store([](Json& content, const Json&) -> Result {
    Json keys = Json::array();
    // keys, values and entries all walk items() in the same order, so their positions line up.
    for (const auto& [key, value] : content.items()) keys.push_back(key);
    return keys;
  });
  c["values"] = on_store([](Json& content, const Json&) -> Result {
    Json values = Json::array();
    for (const auto& [key, value] : content.items()) values.push_back(value);
    return values;
  });
  c["entries"] = on_store([](Json& content, const Json&) -> Result {
    Json entries = Json::array();
    for (const auto& [key, value] : content.items()) entries.push_back(Json::array({key, value}));
    return entries;
  });
  // For an object, this is the number of keys.
  c["length"] = on_store([](Json& content, const Json&) -> Result { return content.size(); });
  c["reload"] = [](App& app, Invoke& invoke, const auto&) {
    auto file = resource_arg<StoreFile>(app, invoke.args);
    // reload takes the lock itself, so unlike the on_store commands this command does not hold it.
    settle(invoke.responder, file ? reload(**file) : Result(std::unexpected(file.error())));
  };
  c["save"] = [](App& app, Invoke& invoke, const auto&) {
    auto file = resource_arg<StoreFile>(app, invoke.args);
    if (!file) return invoke.responder.reject(file.error());
    (*file)->save(app, invoke.responder);
  };
  return guard_commands(std::move(plugin));
}

}  // namespace appshell
