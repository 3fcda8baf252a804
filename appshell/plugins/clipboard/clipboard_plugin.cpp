#include "appshell/plugins/clipboard.hpp"

#include "../arguments.hpp"

#include <gtk/gtk.h>

namespace appshell {

Plugin make_clipboard_plugin() {
  Plugin plugin{.name = "clipboard-manager", .setup = nullptr, .on_event = nullptr, .commands = {}};
  // Commands run on the main thread, where GTK's clipboard lives.
  plugin.commands["write_text"] = [](App&, Invoke& invoke, const auto&) {
    auto text = text_arg(invoke.args, "text");
    if (!text) return invoke.responder.reject(text.error());
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text->c_str(), static_cast<gint>(text->size()));
    // Hand the text to a clipboard manager, if one runs, so it outlives the program.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    invoke.responder.resolve(nullptr);
  };
  return guard_commands(std::move(plugin));
}

}  // namespace appshell
