// Placeholder until the listing hook lands.
#include "service/listing_hook.h"

namespace tessor::service {
void AssignListingHook(TTessorFTP&) {}
}  // namespace tessor::service
