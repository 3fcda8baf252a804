/*
 * Registers the "path" plugin: string operations on paths, plus resolving numbered base folders.
 * path_command wraps each body so that a value resolves the call and an error string rejects it.
 * base_directory maps the client's directory numbers to GLib user folders or the app's own
 * folders. All results are normalized lexically, without touching the file system, except that
 * resolve starts from the process's working directory.
 */
#include "appshell/app.hpp"
#include "core_plugins.hpp"

#include <glib.h>

#include <filesystem>

namespace appshell {

namespace {

namespace fs = std::filesystem;

using PathCommand = std::function<std::expected<nlohmann::json, std::string>(App&, const nlohmann::json& args)>;

// The body is moved into the lambda, so each command owns its own copy.
Command path_command(PathCommand body) {
  return [body = std::move(body)](App& app, Invoke& invoke, const auto&) {
    auto result = body(app, invoke.args);
    result ? invoke.responder.resolve(std::move(*result)) : invoke.responder.reject(std::move(result.error()));
  };
}

// A missing "path" gives the empty path.
fs::path path_arg(const nlohmann::json& args) { return fs::path(args.value("path", std::string())); }

// An unset special folder is the empty path.
fs::path special_dir(GUserDirectory which) {
  // GLib returns null when the special folder is not set.
  const char* dir = g_get_user_special_dir(which);
  return fs::path(dir ? dir : "");
}

// The folders a page may ask for, by the numbers the client uses.
std::expected<fs::path, std::string> base_directory(App& app, int directory) {
  // Numbers not listed here, such as 0, 5 or 13, are rejected as unknown.
  switch (directory) {
    case 1: return special_dir(G_USER_DIRECTORY_MUSIC);
    case 2: return fs::path(g_get_user_cache_dir());
    case 3: return fs::path(g_get_user_config_dir());
    case 4: return fs::path(g_get_user_data_dir());
    case 6: return special_dir(G_USER_DIRECTORY_DESKTOP);
    case 7: return special_dir(G_USER_DIRECTORY_DOCUMENTS);
    case 8: return special_dir(G_USER_DIRECTORY_DOWNLOAD);
    case 11: return fs::path(g_get_home_dir());
    case 12: return special_dir(G_USER_DIRECTORY_PICTURES);
    case 14: return special_dir(G_USER_DIRECTORY_VIDEOS);
    case 15: return app.resource_dir();
    case 16: return fs::path(g_get_tmp_dir());
    // The app's own folders are the user config or cache folder with the app identifier appended.
    case 18: return fs::path(g_get_user_config_dir()) / app.config().identity.identifier;
    case 19: return app.app_data_dir();
    case 21: return fs::path(g_get_user_cache_dir()) / app.config().identity.identifier;
    default: return std::unexpected("unknown path");
  }
}

}  // namespace

Plugin make_path_plugin() {
  Plugin plugin{.name = "path"};
  auto& c = plugin.commands;
  c["resolve_directory"] =
      path_command([](App& app, const nlohmann::json& args) -> std::expected<nlohmann::json, std::string> {
        auto base = base_directory(app, args.value("directory", 0));
        // An unset special folder is reported as "unknown path", the same as an unknown number.
        // Errors from app_data_dir or resource_dir pass through as they are.
        if (!base || base->empty()) return std::unexpected(base ? std::string("unknown path") : base.error());
        fs::path full = *base;
        // relative_path drops any root, so "/etc/x" joins as "etc/x" under the base.
        // lexically_normal then folds "..", so base /home/u with path "../x" gives "/home/x".
        if (auto rest = args.value("path", std::string()); !rest.empty()) full /= fs::path(rest).relative_path();
        return full.lexically_normal().string();
      });
  c["normalize"] = path_command([](App&, const nlohmann::json& args) -> std::expected<nlohmann::json, std::string> {
    return path_arg(args).lexically_normal().string();
  });
  c["join"] = path_command([](App&, const nlohmann::json& args) -> std::expected<nlohmann::json, std::string> {
    fs::path joined;
    for (const auto& part : args.value("paths", nlohmann::json::array()))
      if (part.is_string()) joined /= part.get<std::string>();
    return joined.lexically_normal().string();
  });
  c["resolve"] = path_command([](App&, const nlohmann::json& args) -> std::expected<nlohmann::json, std::string> {
    // Each part is appended with /=, so an absolute part replaces everything before it, including
    // the working directory.
    fs::path joined = fs::current_path();
    for (const auto& part : args.value("paths", nlohmann::json::array()))
      if (part.is_string()) joined /= part.get<std::string>();
    return joined.lexically_normal().string();
  });
  c["dirname"] = path_command([](App&, const nlohmann::json& args) -> std::expected<nlohmann::json, std::string> {
    auto parent = path_arg(args).parent_path();
    // A bare name such as "file.txt" has no parent and is rejected.
    if (parent.empty()) return std::unexpected("path does not have a parent");
    return parent.string();
  });
  c["basename"] = path_command([](App&, const nlohmann::json& args) -> std::expected<nlohmann::json, std::string> {
    auto name = path_arg(args).filename().string();
    auto ext = args.value("ext", std::string());
    // "a.tar.gz" with ext ".gz" gives "a.tar"; an ext equal to the whole name leaves it empty, so
    // the call is rejected.
    if (!ext.empty() && name.ends_with(ext)) name.resize(name.size() - ext.size());
    if (name.empty()) return std::unexpected("could not get file name");
    return name;
  });
  c["extname"] = path_command([](App&, const nlohmann::json& args) -> std::expected<nlohmann::json, std::string> {
    auto ext = path_arg(args).extension().string();
    if (ext.empty()) return std::unexpected("could not get extension");
    // Drops the leading dot: "a.tar.gz" gives "gz". std::filesystem gives ".bashrc" no extension,
    // so that call is rejected.
    return ext.substr(1);
  });
  c["is_absolute"] = path_command([](App&, const nlohmann::json& args) -> std::expected<nlohmann::json, std::string> {
    return path_arg(args).is_absolute();
  });
  return plugin;
}

}  // namespace appshell
