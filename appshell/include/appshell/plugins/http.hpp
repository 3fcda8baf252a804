#pragma once
// The HTTP plugin "http": requests for the page over the program's HTTP client, each address (and each
// redirect) checked against the command's scope before anything is sent. Headers that choose the host
// or frame the connection (Host, Content-Length, Connection, Proxy-*, ...) are refused.
//
//   fetch            {clientConfig: {method, url, headers: [[name, value]...], data: base64 | null}} -> rid
//   fetch            {clientConfig, respond: true} -> {status, statusText, url, headers, body: base64}, sent
//                    at once, for a request that is never cancelled
//   fetch_send       {rid} -> {status, statusText, url, headers: [[name, value]...], rid}
//   fetch_read_body  {rid} -> base64 text of the body (the request is then closed)
//   fetch_cancel     {rid} -> null

#include "appshell/plugin.hpp"

namespace appshell {

[[nodiscard]] Plugin make_http_plugin();

}  // namespace appshell
