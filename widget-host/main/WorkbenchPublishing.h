#pragma once

#include "widget-host/screen/Workbench.h"

namespace platform {

// The workbench's edits written to the shared suite as the host application writes them: the
// record last published, with the edited fields in place and published now, and the cover art.
WorkbenchPublisher sharedSuitePublisher();

}  // namespace platform
