#pragma once

// The launch area: command lines, desktop entries, program lookup, launchers and plans, detection, and
// starting and watching games.
#include "launch/CommandLine.h"
#include "launch/DesktopEntry.h"
#include "launch/Detection.h"
#include "launch/Layouts.h"
#include "launch/Lookup.h"
#include "launch/Plans.h"
#include "launch/Processes.h"
#include "launch/Running.h"
