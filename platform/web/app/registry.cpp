#include "platform/web/app/registry.h"

TRegistrations& RegisteredClasses() {
  static TRegistrations registrations;  // made on first use: safe during static initialisation
  return registrations;
}
