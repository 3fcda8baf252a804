#pragma once
// The updater plugin "updater": checks the configured manifest endpoint for a newer version and
// installs its package once the package's minisign signature verifies against the configured key.
// Settings (plugins "updater"): `endpoints` (https addresses of the manifest), `pubkey` (base64 of a
// minisign public key file) and `release`, the first word of the trusted comment a package must be signed
// with ("<release> <version> <platform>"). Format of manifest and package: docs/updates.md.
//
//   check                 {headers: [[name, value]...]} -> null when no newer version, else
//                         {rid, currentVersion, version, date, body, rawJson}
//   download              {rid, onEvent: channel} -> null; the package is downloaded and verified
//   install               {rid} -> null; installs the package that download fetched
//   download_and_install  {rid, onEvent: channel} -> null once the program's files are replaced
// The channel receives {event: "Started", data: {contentLength: number | null}}, then
// {event: "Progress", data: {chunkLength}} per piece, then {event: "Finished"}.

#include "appshell/plugin.hpp"

namespace appshell {

[[nodiscard]] Plugin make_updater_plugin();

}  // namespace appshell
