#include "appshell/plugins/dialog.hpp"

#include "../command_result.hpp"
#include "save_names.hpp"

#include "base/handles.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>

namespace appshell {

namespace {

using Json = nlohmann::json;

struct SaveFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// What the response handler needs; freed with the dialog.
struct PendingSave {
  Responder responder;
  std::vector<SaveFilter> filters;
  std::vector<GtkFileFilter*> gtk_filters;  // owned by the dialog
};

std::vector<SaveFilter> read_filters(const Json& options) {
  std::vector<SaveFilter> filters;
  for (const auto& f : options.value("filters", Json::array())) {
    if (!f.is_object()) continue;
    SaveFilter filter{f.value("name", std::string()), {}};
    for (const auto& ext : f.value("extensions", Json::array()))
      if (ext.is_string() && !ext.get<std::string>().empty()) filter.extensions.push_back(ext.get<std::string>());
    filters.push_back(std::move(filter));
  }
  return filters;
}

// The application's visible window, so the dialog sits over it.
GtkWindow* parent_window() {
  GList* all = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = all; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
        !GTK_IS_DIALOG(window)) {
      found = window;
      break;
    }
  }
  g_list_free(all);
  return found;
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
  Json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    base::GCharPtr chosen(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (chosen) {
      GtkFileFilter* active = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
      const std::vector<std::string>* extensions = nullptr;
      for (std::size_t i = 0; i < pending->gtk_filters.size(); ++i)
        if (pending->gtk_filters[i] == active) extensions = &pending->filters[i].extensions;
      answer = dialog::with_filter_extension(chosen.get(), extensions);
    }
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  pending->responder.resolve(std::move(answer));
}

void open_save_dialog(const Json& options, Responder responder) {
  std::string title = options.value("title", std::string("Save File"));
  GtkWidget* widget = gtk_file_chooser_dialog_new(title.c_str(), parent_window(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(widget);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  gtk_window_set_modal(GTK_WINDOW(widget), TRUE);

  std::string suggested = options.value("defaultPath", std::string());
  std::filesystem::path suggested_path(suggested);
  std::string folder;
  if (suggested_path.is_absolute()) {
    folder = suggested_path.parent_path().string();
    suggested = suggested_path.filename().string();
  } else {
    const char* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
    folder = videos && std::filesystem::is_directory(videos) ? videos : g_get_home_dir();
  }
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (!suggested.empty()) gtk_file_chooser_set_current_name(chooser, dialog::safe_file_name(suggested).c_str());

  auto pending = std::make_unique<PendingSave>(PendingSave{std::move(responder), read_filters(options), {}});
  for (const auto& filter : pending->filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& ext : filter.extensions) {
      base::GCharPtr lower(g_ascii_strdown(ext.c_str(), -1));
      base::GCharPtr upper(g_ascii_strup(ext.c_str(), -1));
      gtk_file_filter_add_pattern(gtk_filter, (std::string("*.") + lower.get()).c_str());
      gtk_file_filter_add_pattern(gtk_filter, (std::string("*.") + upper.get()).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // the dialog takes the floating reference
    pending->gtk_filters.push_back(gtk_filter);
  }
  g_signal_connect(widget, "response", G_CALLBACK(on_response), pending.release());
  gtk_widget_show(widget);
}

}  // namespace

Plugin make_dialog_plugin() {
  Plugin plugin{.name = "dialog", .setup = nullptr, .on_event = nullptr, .commands = {}};
  // Runs on the main thread; the dialog answers later, from its response signal.
  plugin.commands["save"] = [](App&, Invoke& invoke, const auto&) {
    open_save_dialog(invoke.args.value("options", Json::object()), invoke.responder);
  };
  return guard_commands(std::move(plugin));
}

}  // namespace appshell
