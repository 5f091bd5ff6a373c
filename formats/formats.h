#pragma once

namespace vc {

// Registers every reader and writer of the format layer with the load and save tables. Idempotent.
void RegisterFormats();

}  // namespace vc
