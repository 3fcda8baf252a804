#include "commands/command_table.hpp"

#include <exception>
#include <utility>

namespace sablo {

namespace {

// The bridge never sees an exception: a body that throws fails its call.
void run_and_settle(const CommandEntry& entry, const CommandCall& call, const appshell::Responder& responder) {
  CommandResult result;
  try {
    result = entry.call(call);
  } catch (const std::exception& error) {
    result = std::unexpected("command " + entry.name + " failed: " + error.what());
  } catch (...) {
    result = std::unexpected("command " + entry.name + " failed");
  }
  if (result) {
    responder.resolve(std::move(*result));
  } else {
    responder.reject(std::move(result.error()));
  }
}

}  // namespace

CommandTable::CommandTable(std::vector<CommandEntry> entries) {
  for (auto& entry : entries) add(std::move(entry));
}

void CommandTable::add(CommandEntry entry) {
  auto name = entry.name;
  entries_.insert_or_assign(std::move(name), std::move(entry));
}

const CommandEntry* CommandTable::find(std::string_view name) const {
  const auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : &found->second;
}

bool dispatch_command(const CommandTable& table, appshell::App& app, appshell::Invoke& invoke) {
  const CommandEntry* entry = table.find(invoke.command);
  if (!entry) return false;

  // Our commands take a few short texts: anything this large is not a call of the web UI's.
  const auto size = invoke.args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
  if (size > kMaxCommandArgsBytes) {
    invoke.responder.reject("invalid args for command `" + entry->name + "`: the arguments exceed 1 MiB");
    return true;
  }
  nlohmann::json args = invoke.args.is_object() ? invoke.args : nlohmann::json::object();

  if (entry->runs_on == RunsOn::MainThread) {
    run_and_settle(*entry, CommandCall{app, invoke.window, entry->name, args}, invoke.responder);
    return true;
  }
  // The task keeps its own copy of the entry: the table may be copied or moved while it runs. A window
  // can close while a task runs, so tasks get none.
  app.spawn([entry = *entry, &app, args = std::move(args), responder = invoke.responder] {
    run_and_settle(entry, CommandCall{app, nullptr, entry.name, args}, responder);
  });
  return true;
}

}  // namespace sablo
