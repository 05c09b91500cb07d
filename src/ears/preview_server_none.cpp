// A build without an HTTP library serves no preview.
#include "ears/preview_server.h"

namespace ears {

std::unique_ptr<preview_server> make_preview_server(system_interface&, const served_folder&) { return nullptr; }

}  // namespace ears
