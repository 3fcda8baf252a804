/*
 * Builds the table on the first call; later calls return it.
 */
#include "embedded_web_ui.hpp"

namespace sablo {

const appshell::AssetTable& embedded_web_ui() {
  static const appshell::AssetTable table(embedded_web_files());
  return table;
}

}  // namespace sablo
