/*
 * Answers the page's save command with a GTK save dialog, resolving later from the dialog's
 * response signal with the chosen path or null. The responder and the page's filters travel with
 * the dialog as a PendingSave attached under kPendingKey and freed when the dialog is destroyed.
 * Every outcome ends in finish, which answers first and destroys second. When the chosen name
 * gains an extension from the active filter and that file exists, a second dialog asks before the
 * answer goes out.
 */
#include "appshell/plugins/dialog.hpp"

#include "../arguments.hpp"
#include "save_names.hpp"

#include "base/ascii.hpp"
#include "base/handles.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>

namespace appshell {

namespace {

using Json = nlohmann::json;

// Extensions are used after a dot, both in patterns and in added names, so they are expected
// without one.
struct SaveFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// What the response handlers need; freed with the dialog.
struct PendingSave {
  Responder responder;
  std::vector<SaveFilter> filters;
  // Same order and length as filters: each SaveFilter gets exactly one GTK filter, so an index in
  // one names the same filter in the other.
  std::vector<GtkFileFilter*> gtk_filters;  // owned by the dialog
};

constexpr char kPendingKey[] = "appshell-pending-save";

// Valid only for dialogs opened by open_save_dialog, until they are destroyed.
PendingSave& pending_of(GtkWidget* dialog) {
  return *static_cast<PendingSave*>(g_object_get_data(G_OBJECT(dialog), kPendingKey));
}

std::vector<SaveFilter> read_filters(const Json& options) {
  std::vector<SaveFilter> filters;
  // Entries that are not objects are skipped and empty or non-string extensions dropped; a filter
  // left with no extensions still shows, but adds nothing to the name.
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
  // With no visible ordinary window this is null, and the dialog opens without a parent.
  return found;
}

// Answers the page and closes the dialog; the pending state goes with it.
void finish(GtkWidget* dialog, Json answer) {
  // The answer goes before the destroy because destroying the dialog frees the PendingSave that
  // holds the responder.
  pending_of(dialog).responder.resolve(std::move(answer));
  gtk_widget_destroy(dialog);
}

void on_replace_response(GtkDialog* question, gint response, gpointer data) {
  auto* dialog = GTK_WIDGET(data);
  // The path is copied out before the question is destroyed, since its stored copy is freed with
  // it.
  std::string path = static_cast<const char*>(g_object_get_data(G_OBJECT(question), "path"));
  gtk_widget_destroy(GTK_WIDGET(question));
  // A refusal leaves the save dialog open for another name.
  if (response == GTK_RESPONSE_ACCEPT) finish(dialog, std::move(path));
}

// The dialog asked about the name as typed; the extension added after it may name another file, and
// that one must not be overwritten unasked. Asks as the dialog itself does.
void ask_to_replace(GtkWidget* dialog, const std::string& path) {
  const std::filesystem::path target(path);
  base::GCharPtr name(g_filename_display_name(target.filename().c_str()));
  base::GCharPtr folder(g_filename_display_basename(target.parent_path().c_str()));
  GtkWidget* question = gtk_message_dialog_new(
      GTK_WINDOW(dialog), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION,
      GTK_BUTTONS_NONE, "A file named “%s” already exists.  Do you want to replace it?", name.get());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(question), "The file already exists in “%s”.  Replacing it will overwrite its contents.",
      folder.get());
  gtk_dialog_add_button(GTK_DIALOG(question), "_Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(question), "_Replace", GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT);
  g_object_set_data_full(G_OBJECT(question), "path", g_strdup(path.c_str()), g_free);
  g_signal_connect(question, "response", G_CALLBACK(on_replace_response), dialog);
  gtk_window_present(GTK_WINDOW(question));
}

void on_response(GtkDialog* gtk_dialog, gint response, gpointer) {
  auto* dialog = GTK_WIDGET(gtk_dialog);
  // Cancel, closing the window or any other response resolves with null.
  if (response != GTK_RESPONSE_ACCEPT) return finish(dialog, nullptr);
  base::GCharPtr chosen(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
  if (!chosen) return finish(dialog, nullptr);
  const PendingSave& pending = pending_of(dialog);
  GtkFileFilter* active = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
  const std::vector<std::string>* extensions = nullptr;
  for (std::size_t i = 0; i < pending.gtk_filters.size(); ++i)
    if (pending.gtk_filters[i] == active) extensions = &pending.filters[i].extensions;
  std::string path = dialog::with_filter_extension(chosen.get(), extensions);
  std::error_code ignored;
  // Only a name changed by an added extension is checked here; the chooser's own overwrite
  // question already covered the typed name. For example, "clip" under a filter of {"mp4", "webm"}
  // becomes "clip.mp4", and if that file exists the question decides.
  if (path != chosen.get() && std::filesystem::exists(path, ignored)) return ask_to_replace(dialog, path);
  finish(dialog, std::move(path));
}

void open_save_dialog(const Json& options, Responder responder) {
  std::string title = options.value("title", std::string("Save File"));
  GtkWidget* widget =
      gtk_file_chooser_dialog_new(title.c_str(), parent_window(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(widget);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  gtk_window_set_modal(GTK_WINDOW(widget), TRUE);

  const dialog::Suggestion suggestion = dialog::suggestion_for(options.value("defaultPath", std::string()));
  std::string folder;
  if (suggestion.folder) {
    folder = *suggestion.folder;
  } else {
    const char* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
    // With no folder in the default path, the user's Videos folder is used when it exists, else
    // the home folder.
    folder = videos && std::filesystem::is_directory(videos) ? videos : g_get_home_dir();
  }
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (!suggestion.name.empty()) gtk_file_chooser_set_current_name(chooser, suggestion.name.c_str());

  auto pending = std::make_unique<PendingSave>(PendingSave{std::move(responder), read_filters(options), {}});
  for (const auto& filter : pending->filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& ext : filter.extensions) {
      // Both letter cases are added, so mp4 lists files ending in .mp4 and .MP4.
      gtk_file_filter_add_pattern(gtk_filter, ("*." + base::ascii_lower(ext)).c_str());
      gtk_file_filter_add_pattern(gtk_filter, ("*." + base::ascii_upper(ext)).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // the dialog takes the floating reference
    pending->gtk_filters.push_back(gtk_filter);
  }
  // Ownership of the pending state passes to the dialog here; its destroy notify deletes it.
  g_object_set_data_full(G_OBJECT(widget), kPendingKey, pending.release(),
                         [](gpointer p) { delete static_cast<PendingSave*>(p); });
  g_signal_connect(widget, "response", G_CALLBACK(on_response), nullptr);
  gtk_widget_show(widget);
}

}  // namespace

Plugin make_dialog_plugin() {
  Plugin plugin{.name = "dialog", .setup = nullptr, .on_event = nullptr, .commands = {}};
  // Runs on the main thread; the dialog answers later, from its response signal.
  plugin.commands["save"] = [](App&, Invoke& invoke, const auto&) {
    // The responder is copied into the pending state, which outlives this call.
    open_save_dialog(invoke.args.value("options", Json::object()), invoke.responder);
  };
  return guard_commands(std::move(plugin));
}

}  // namespace appshell
