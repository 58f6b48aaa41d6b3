// The two shell facilities the program registers.
#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

Facility dialog_facility() { return Facility{"dialog", ""}; }

Facility opener_facility() { return Facility{"opener", ""}; }

}  // namespace penrill::shell
