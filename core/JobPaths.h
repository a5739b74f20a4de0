// The job path checks for a job that makes its own output folder (the buildable source): the
// folder it goes into must exist instead. The plain form is declared with the workspace.
#pragma once

#include "core/Workspace.h"

namespace orvane {

/// checkJobPaths with the output folder judged by the caller.
int checkJobPaths(Workspace &ws, bool outDirFound);

} // namespace orvane
